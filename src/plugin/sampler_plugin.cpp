#include "plugin/sampler_plugin.h"

#include "editor/sampler_editor.h"
#include "instrument/sampler_state.h"

namespace zelvo::plugin {

using editor::SamplerEditor;

std::string SamplerPlugin::save_state() const { return zelvo::instrument::save_state(engine_); }

std::unique_ptr<params::Editor> SamplerPlugin::create_editor() {
  return std::make_unique<SamplerEditor>(engine_.params(), engine_.slot(), engine_.feedback(),
                                         engine_.loads());
}

std::variant<params::SavedState, params::StateRefusal> SamplerPlugin::parse_state(
    std::string_view text) const {
  return zelvo::instrument::parse_state(*engine_.params(), text);
}

void SamplerPlugin::load_state(params::SavedState& state) {
  zelvo::instrument::apply_state(engine_, state);
}

}  // namespace zelvo::plugin
