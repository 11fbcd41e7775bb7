// Arbitrary text as a saved state, loaded into a fresh, not yet initialized
// instance: it must load what it can or refuse, never crash, hang or leak. Whatever
// it loaded must save and load again to the same text. The state's JSON reader must
// also read the text as nlohmann's parser does. Read as a user's preset, a text
// that reads must still read once renamed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "instrument/preset_file.h"
#include "instrument/sampler_engine.h"
#include "instrument/sampler_state.h"
#include "support/json_readings.h"

namespace {

// Building an instance synthesizes and analyses the built-in sample, which would
// dominate every run; one instance is built once and set back to what a fresh one
// holds before each input (its saved state covers every parameter and field).
struct Instances {
  zelvo::instrument::SamplerEngine plugin;
  zelvo::instrument::SamplerEngine copy;
  const std::string fresh = zelvo::instrument::save_state(plugin);
};

Instances& instances() {
  static Instances shared;
  return shared;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Instances& in = instances();
  if (!zelvo::instrument::load_state(in.plugin, in.fresh).accepted) __builtin_trap();

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (std::holds_alternative<zelvo::instrument::PresetInfo>(
          zelvo::instrument::read_preset_info(text))) {
    const zelvo::instrument::PresetInfo renamed{"Renamed", "2024-05-01T12:00:00Z"};
    const auto again =
        zelvo::instrument::read_preset_info(zelvo::instrument::with_preset_info(text, renamed));
    const auto* info = std::get_if<zelvo::instrument::PresetInfo>(&again);
    // A "preset" given again later as no object hides the new one.
    if (info == nullptr || (info->name != "Renamed" && !info->name.empty())) __builtin_trap();
  }
  const std::string ours = zelvo::test::reader_reading(text, 64);
  const bool comparable = ours != zelvo::test::kReadTooDeep && ours != zelvo::test::kReadLongKey;
  if (comparable && ours != zelvo::test::nlohmann_reading(text)) __builtin_trap();
  if (!zelvo::instrument::load_state(in.plugin, text).accepted) return 0;
  const std::string saved = zelvo::instrument::save_state(in.plugin);
  if (!zelvo::instrument::load_state(in.copy, saved).accepted ||
      zelvo::instrument::save_state(in.copy) != saved) {
    __builtin_trap();
  }
  return 0;
}
