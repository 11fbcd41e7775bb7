#pragma once

#include <memory>

#include "editor/editor_shared.h"
#include "framework/editor.h"
#include "plugin/feedback_cells.h"
#include "plugin/sampler_params.h"
#include "sample/sample_slot.h"

namespace zelvo {

// The instrument's editor object, made once per instance: the shared handles it
// draws from and writes to, and what it keeps for the instance's whole life.
class SamplerEditor final : public fw::Editor {
 public:
  SamplerEditor(std::shared_ptr<SamplerParams> params, std::shared_ptr<SampleSlot> slot,
                std::shared_ptr<FeedbackCells> feedback)
      : params_(std::move(params)), slot_(std::move(slot)), feedback_(std::move(feedback)) {}

  const EditorShared& shared() const { return shared_; }

 private:
  std::shared_ptr<SamplerParams> params_;
  std::shared_ptr<SampleSlot> slot_;
  std::shared_ptr<FeedbackCells> feedback_;
  EditorShared shared_;
};

}  // namespace zelvo
