/*
 * Connects the framework's state and editor hooks to the engine, giving the editor the engine's
 * own parameters, sample slot, feedback cells and load queue.
 */
#include "plugin/sampler_plugin.h"

#include "editor/sampler_editor.h"
#include "plugin/sampler_state.h"

namespace zelvo {

// Without the qualifier the name would find this member, which hides the free function.
std::string SamplerPlugin::save_state() const { return zelvo::save_state(engine_); }

std::unique_ptr<fw::Editor> SamplerPlugin::create_editor() {
  return std::make_unique<SamplerEditor>(engine_.params(), engine_.slot(), engine_.feedback(),
                                         engine_.loads());
}

// Only the accepted flag is passed on; the rest of the report is dropped.
bool SamplerPlugin::load_state(const fw::SavedState& state) {
  return zelvo::load_state(engine_, state).accepted;
}

}  // namespace zelvo
