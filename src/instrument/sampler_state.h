#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "base/version.h"
#include "instrument/sampler_engine.h"
#include "instrument/sampler_params.h"
#include "params/param_state.h"

namespace zelvo::instrument {

// The state the host stores with a project, as one JSON text: the 27 parameters,
// "editor-state" and "sample-path", and, for a path that is not valid Unicode,
// "sample-path-bytes" with its exact bytes (in hexadecimal; "sample-path" then holds
// its nearest text, for copies that know only that key).
std::string save_state(const SamplerParams& params);
std::string save_state(const SamplerEngine& plugin);

// Reads a stored state to its end, changing nothing (see params::SavedState::parse).
std::variant<params::SavedState, params::StateRefusal> parse_state(const SamplerParams& params,
                                                                   std::string_view text);
// A user preset's text: the state without "editor-state" (a preset leaves the
// window as it is), with `preset` after "fields".
std::string save_preset_state(const SamplerParams& params, params::JsonMember preset);
// Reads a preset's text (or any saved state's) to its end, changing nothing.
// `preset` reads the member of its name; the sample-path fields go to
// `sample_path` when applied, and an "editor-state" is passed over.
std::variant<params::SavedState, params::StateRefusal> parse_preset_state(
    const SamplerParams& params, std::string_view text, params::StateMember& preset,
    std::shared_ptr<SamplePathText> sample_path);

// Takes a parsed state over and, when the instance has been initialized, runs
// initialize and reset again, which starts the restore of a "sample-path" that
// names another file.
void apply_state(SamplerEngine& plugin, params::SavedState& state);

// Both: refuses (accepted = false, nothing changed) a text that is not a JSON
// object, otherwise loads what it can.
params::StateLoadReport load_state(SamplerEngine& plugin, std::string_view text);

}  // namespace zelvo::instrument
