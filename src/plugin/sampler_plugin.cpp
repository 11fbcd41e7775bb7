/*
 * Connects the plug-in interface to the engine, mostly by forwarding. Saved states and preset
 * files load in two steps: a const call returns a parsed value or the reason there is none, and a
 * second call applies that value to the engine. Both ways of loading a preset also update
 * presets_, which the editor shares.
 */
#include "plugin/sampler_plugin.h"

#include "editor/sampler_editor.h"
#include "instrument/presets.h"
#include "instrument/sampler_state.h"
#include "instrument/user_presets.h"

namespace zelvo::plugin {

using editor::SamplerEditor;
using instrument::PresetFailure;

std::string SamplerPlugin::save_state() const { return zelvo::instrument::save_state(engine_); }

std::unique_ptr<params::Editor> SamplerPlugin::create_editor() {
  // The editor gets the same PresetMemory object, so a preset the host loads later is recorded
  // where an open editor can see it.
  return std::make_unique<SamplerEditor>(engine_.params(), engine_.slot(), engine_.feedback(),
                                         engine_.loads(), platform::make_system_file_dialog(),
                                         presets_);
}

std::variant<params::SavedState, params::StateRefusal> SamplerPlugin::parse_state(
    std::string_view text) const {
  return zelvo::instrument::parse_state(*engine_.params(), text);
}

void SamplerPlugin::load_state(params::SavedState& state) {
  zelvo::instrument::apply_state(engine_, state);
}

bool SamplerPlugin::load_factory_preset(std::size_t index) {
  if (index >= instrument::kPresetCount) return false;
  // As a click on its button sets them, without telling the host, who chose it.
  params::DirectGestures values;
  instrument::apply_preset(index, *engine_.params(), values);
  // Runs after apply_preset, so that the parameters passed here already hold the preset's values.
  presets_->remember_factory(index, *engine_.params());
  return true;
}

std::variant<params::PresetState, std::string> SamplerPlugin::read_preset_file(
    const std::filesystem::path& path) const {
  auto read =
      instrument::read_user_preset_state(*engine_.params(), path, engine_.params()->sample_path);
  if (auto* failure = std::get_if<PresetFailure>(&read)) return std::move(failure->message);
  auto& preset = std::get<instrument::LoadablePreset>(read);
  return params::PresetState{std::move(preset.state), std::move(preset.name)};
}

void SamplerPlugin::load_preset(params::PresetState& preset) {
  zelvo::instrument::apply_state(engine_, preset.state);
  // Moves the name out, so the caller must not rely on preset.name afterwards.
  presets_->remember_user(std::move(preset.name), *engine_.params());
}

}  // namespace zelvo::plugin
