#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "dsp/modes.h"
#include "dsp/voice_context.h"
#include "sample/sample_data.h"

namespace zelvo {

enum class EnvelopeStage : std::uint8_t { Idle = 0, Attack = 1, Decay = 2, Sustain = 3, Release = 4, Choke = 5 };

struct StereoFrame {
  float left = 0.0f;
  float right = 0.0f;
};

// One sounding note. Fields in the documented order; the initial state is the
// value-initialised record below.
struct Voice {
  std::uint64_t started = 0;
  double position = 0.0;
  double start = 0.0;
  double end = 0.0;
  double grain_phase = 0.0;
  double stretch_position = 0.0;
  double grain_offset = 0.0;
  float filter_state[2][2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};  // left (s1, s2), right (s1, s2)
  float velocity = 1.0f;
  float pitch = 60.0f;
  std::uint32_t rng = 0x12345678u;
  float level = 0.0f;
  float hold_phase = 0.0f;
  float held[2] = {0.0f, 0.0f};
  float led_state[2] = {0.0f, 0.0f};
  std::uint8_t note = 60;
  EnvelopeStage stage = EnvelopeStage::Idle;
  bool active = false;
};

// Sets a voice up over its region of `sample`. Does nothing for samples of fewer
// than 2 frames.
void start_voice(Voice& voice, std::uint8_t note, float velocity, std::uint64_t counter,
                 const SampleData& sample, float start_fraction, float end_fraction, PlayMode mode,
                 bool reverse, std::optional<float> glide_source);

// The voice's next output frame; advances it. (0, 0) for an inactive voice.
StereoFrame render_voice(Voice& voice, const SampleData& sample, const VoiceContext& context);

// Renders `frames` consecutive samples of one voice and ADDS them to `left` and
// `right`. `tune` holds the smoothed tune for each of those samples; every other
// context field is constant over the run. Produces exactly what `frames` calls of
// render_voice would, with context.tune = tune[i] for sample i.
void render_voice_run(Voice& voice, const SampleData& sample, const VoiceContext& context,
                      const float* tune, std::size_t frames, float* left, float* right);

// Reads the source at a fractional position, clamped to the sample.
StereoFrame read_frame(const SampleData& sample, double position, bool interpolate);

// Shared state-variable filter coefficients for an effective cutoff and resonance.
struct FilterCoefficients {
  float a1 = 0.0f;
  float a2 = 0.0f;
  float a3 = 0.0f;
  float k = 2.0f;
  bool filter_on = false;
};
FilterCoefficients shared_filter_coefficients(FilterMode mode, float cutoff, float resonance,
                                              float sample_rate);

}  // namespace zelvo
