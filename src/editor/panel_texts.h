#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "instrument/sampler_params.h"
#include "sample/pitch.h"
#include "sample/sample_data.h"

namespace zelvo::editor {

// "TUNE C (A4 -12¢)".
std::string tune_button_text(const sample::PitchInfo& pitch);

// "Kick.wav   (0.50s · 22050 Hz)".
std::string sample_info_text(const sample::SampleData& sample);

// "MODE: CHROMATIC", "MODE: ONE-SHOT", "MODE: SLICE".
std::string_view play_mode_text(dsp::PlayMode mode);

// "SYNC: OFF", or the beats and the stretch speed they take: "SYNC 4 · 0.85x".
std::string sync_button_text(int beats, std::optional<float> speed);

// The key row's keys; key k plays note 60 + k.
inline constexpr std::array<std::string_view, 13> kKeyLabels = {
    "C3", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B", "C4"};

}  // namespace zelvo::editor
