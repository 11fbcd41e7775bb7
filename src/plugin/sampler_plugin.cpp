#include "plugin/sampler_plugin.h"

#include "editor/sampler_editor.h"
#include "instrument/sampler_state.h"

namespace zelvo {

std::string SamplerPlugin::save_state() const { return zelvo::save_state(engine_); }

std::unique_ptr<fw::Editor> SamplerPlugin::create_editor() {
  return std::make_unique<SamplerEditor>(engine_.params(), engine_.slot(), engine_.feedback(),
                                         engine_.loads());
}

std::variant<fw::SavedState, fw::StateRefusal> SamplerPlugin::parse_state(
    std::string_view text) const {
  return zelvo::parse_state(*engine_.params(), text);
}

void SamplerPlugin::load_state(fw::SavedState& state) { zelvo::apply_state(engine_, state); }

}  // namespace zelvo
