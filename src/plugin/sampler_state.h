#pragma once

#include <string>
#include <string_view>

#include "framework/param_state.h"
#include "plugin/plugin_version.h"
#include "plugin/sampler_params.h"
#include "plugin/sampler_engine.h"

namespace zelvo {

// The state the host stores with a project: the 27 parameters, "editor-state" and
// "sample-path", as one JSON text.
std::string save_state(const SamplerParams& params);
std::string save_state(const SamplerEngine& plugin);

// Takes a stored state back. Refuses (accepted = false, nothing changed) a text that
// is not a JSON object; otherwise loads what it can and, when the instance has been
// initialized, runs initialize and reset again, which starts the restore of a
// "sample-path" that names another file.
fw::StateLoadReport load_state(SamplerEngine& plugin, std::string_view text);
// The same for a state parsed already.
fw::StateLoadReport load_state(SamplerEngine& plugin, const fw::SavedState& state);

}  // namespace zelvo
