/*
 * Turns the stretch settings and both sample rates into the constants that read_stretched and
 * grain_weight use for each sample.
 */
#include "dsp/time_stretch.h"

#include <algorithm>

#include "dsp/clamp.h"

namespace zelvo::dsp {

double grain_length(float source_rate, float grain_ms) {
  // Single precision on purpose: the length is what a user's saved settings give.
  const float frames = source_rate * clamp_nan_low(grain_ms, 12.0f, 180.0f) * 0.001f;
  // At 8000 Hz, 12 ms would give 96 frames, so 128 is used.
  return static_cast<double>(std::max(128.0f, frames));
}

StretchSetup stretch_setup(const StretchSettings& settings, float source_rate, float engine_rate,
                           bool loop, bool reverse) {
  StretchSetup s;
  s.grain = grain_length(source_rate, settings.grain);
  s.inverse_grain = 1.0 / s.grain;
  s.half_grain = s.grain * 0.5;
  s.twice_grain = s.grain * 2.0;
  const float speed = clamp_nan_low(settings.speed, kMinStretchSpeed, kMaxStretchSpeed);
  // At 44100 Hz into 48000 Hz and speed 0.5 the base moves 0.459375 frames per output sample,
  // negative in reverse.
  s.base_step = static_cast<double>(source_rate) / static_cast<double>(engine_rate) *
                static_cast<double>(reverse ? -speed : speed);
  s.jitter = static_cast<double>(settings.jitter);
  // When this is false, grain offsets are 0 and the random state stays put.
  s.jitter_on = settings.jitter > 0.001f;
  s.loop = loop;
  s.reverse = reverse;
  return s;
}

}  // namespace zelvo::dsp
