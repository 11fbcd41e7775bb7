#pragma once

#include <memory>

#include "instrument/preset_memory.h"
#include "instrument/sampler_engine.h"
#include "params/plugin.h"

namespace zelvo::plugin {

// The instrument as hosts see it: the engine's hooks, the saved state and the
// editor, as the formats' plug-in interface.
class SamplerPlugin final : public params::Plugin {
 public:
  std::span<params::Param* const> params() const override { return engine_.params()->all(); }
  bool initialize(float sample_rate, std::uint32_t max_block_frames) override {
    return engine_.initialize(sample_rate, max_block_frames);
  }
  void reset() override { engine_.reset(); }
  void set_tempo(std::optional<double> bpm) override { engine_.set_tempo(bpm); }
  bool process(float* const* outputs, std::size_t channel_count, std::size_t frames,
               std::span<const params::NoteEvent> events) override {
    return engine_.process(outputs, channel_count, frames, events);
  }
  std::string save_state() const override;
  std::variant<params::SavedState, params::StateRefusal> parse_state(
      std::string_view text) const override;
  void load_state(params::SavedState& state) override;
  bool load_factory_preset(std::size_t index) override;
  std::variant<params::PresetState, std::string> read_preset_file(
      const std::filesystem::path& path) const override;
  void load_preset(params::PresetState& preset) override;
  std::unique_ptr<params::Editor> create_editor() override;
  // Frees the samples the engine has retired, on the host's main thread.
  void on_main_thread() override { engine_.slot()->drain_retired(); }

  // The instrument's parameters by name, as the editor and its presets use them.
  instrument::SamplerParams& sampler_params() const { return *engine_.params(); }

 private:
  instrument::SamplerEngine engine_;
  // Shared with the editor, which shows the preset loaded last.
  std::shared_ptr<instrument::PresetMemory> presets_ =
      std::make_shared<instrument::PresetMemory>(*engine_.params());
};

}  // namespace zelvo::plugin
