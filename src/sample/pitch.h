#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zelvo::sample {

struct PitchInfo {
  std::string note_name;   // nearest equal-tempered note, "A4" for 440 Hz
  float frequency = 0.0f;  // detected fundamental in Hz
  float cents = 0.0f;      // deviation from note_name, -50..+50
  float tune_to_c = 0.0f;  // semitones to the nearest C, -6..+6
};

// Note name, cents and semitones to the nearest C of a frequency in Hz; nothing for a
// frequency that is not positive and finite.
std::optional<PitchInfo> pitch_info_for_frequency(float frequency);

// Autocorrelation pitch estimate over a short window near the loud start of the
// sample. `rate` is the rate as given, before any floor is applied.
std::optional<PitchInfo> detect_pitch(const std::vector<float>& left,
                                      const std::vector<float>& right, float rate);

}  // namespace zelvo::sample
