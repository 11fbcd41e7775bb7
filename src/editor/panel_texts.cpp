/*
 * Builds the labels and information lines that change with the sample, the play mode or the tempo.
 */
#include "editor/panel_texts.h"

#include <cmath>

#include "editor/load_status.h"
#include "params/param_text.h"

namespace zelvo::editor {

using dsp::PlayMode;
using sample::PitchInfo;
using sample::SampleData;

std::string tune_button_text(const PitchInfo& pitch) {
  // Whole cents, halves away from zero, the sign always shown.
  const long cents = std::lround(pitch.cents);
  // The sign is written apart from the number: -12.5 rounds to -13 and gives "-13", while -0.3
  // rounds to zero and gives "+0".
  return "TUNE C (" + pitch.note_name + " " + (cents < 0 ? "-" : "+") +
         std::to_string(cents < 0 ? -cents : cents) + "\u00A2)";
}

std::string sample_info_text(const SampleData& sample) {
  return sample.name() + "   (" + length_text(sample) + "s \u00B7 " +
         std::to_string(static_cast<long long>(sample.sample_rate())) + " Hz)";
}

std::string sync_button_text(int beats, std::optional<float> speed) {
  // Beats may be set while no speed is available; the button then reads as off too.
  if (beats == 0 || !speed) return "SYNC: OFF";
  return "SYNC " + std::to_string(beats) + " \u00B7 " + params::format_fixed(*speed, 2) + "x";
}

std::string_view play_mode_text(PlayMode mode) {
  switch (mode) {
    case PlayMode::Chromatic:
      return "MODE: CHROMATIC";
    case PlayMode::OneShot:
      return "MODE: ONE-SHOT";
    case PlayMode::Slice:
      return "MODE: SLICE";
  }
  // Reached only by a value outside the enumerators.
  return "MODE: CHROMATIC";
}

}  // namespace zelvo::editor
