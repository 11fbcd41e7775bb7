#pragma once

#include <atomic>
#include <memory>

#include "plugin/sampler_engine.h"
#include "sample/load_status.h"
#include "sample/sample_loader.h"

namespace zelvo {

// What the editor creates and keeps for the whole life of the plug-in instance:
// the status line and the flag that keeps a second LOAD dialog from opening.
// Loads started from the editor write these through shared handles.
struct EditorShared {
  std::shared_ptr<LoadStatus> status = std::make_shared<LoadStatus>();
  std::shared_ptr<std::atomic<bool>> dialog_open = std::make_shared<std::atomic<bool>>(false);
};

// The handles a load started from the editor writes to.
inline LoadTargets load_targets(const SamplerEngine& plugin, const EditorShared& editor) {
  return {plugin.slot(), editor.status, plugin.params()->sample_path};
}

}  // namespace zelvo
