#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "dsp/fast_math.h"
#include "dsp/inline.h"
#include "dsp/stereo_pair.h"

namespace zelvo::dsp {

// The speeds the base moves at, as multiples of the recorded tempo.
inline constexpr float kMinStretchSpeed = 0.1f;
inline constexpr float kMaxStretchSpeed = 4.0f;

// The stretch's part of the block snapshot.
struct StretchSettings {
  bool on = false;
  float speed = 0.5f;
  float grain = 45.0f;  // ms
  float jitter = 0.0f;  // 0..1
};

// What a voice keeps of the stretch reader between samples.
struct StretchState {
  double grain_phase = 0.0;
  double position = 0.0;  // the base the grains are read around
  double grain_offset = 0.0;
  std::uint32_t rng = 0x12345678u;
};

// The stretch of a voice that starts at `position`; the random state is drawn
// from the note counter.
inline StretchState start_stretch(double position, std::uint64_t counter) {
  StretchState s;
  s.position = position;
  s.rng = (static_cast<std::uint32_t>(counter) * 1664525u + 1013904223u) | 1u;
  return s;
}

// Grain length in frames of a sample recorded at `source_rate` (Hz), for a grain size in ms.
double grain_length(float source_rate, float grain_ms);

// The stretch reader's values for the settings and a sample recorded at
// `source_rate`, played at `engine_rate`.
struct StretchSetup {
  double grain = 128.0;  // G, frames
  double inverse_grain = 1.0 / 128.0;
  double half_grain = 64.0;    // G / 2
  double twice_grain = 256.0;  // 2 G
  double base_step = 0.0;      // base advance per output sample, signed
  double jitter = 0.0;
  bool jitter_on = false;
  bool loop = false;
  bool reverse = false;
};

StretchSetup stretch_setup(const StretchSettings& settings, float source_rate, float engine_rate,
                           bool loop, bool reverse);

// Offset of the next grain, within ±G/4 at full jitter.
ZELVO_INLINE double draw_grain_offset(std::uint32_t& rng, double jitter, double grain) {
  std::uint32_t x = rng;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  rng = x;
  const double u = static_cast<double>(x) / 4294967295.0;
  return jitter * (2.0 * u - 1.0) * grain * 0.25;
}

// fmod(x, g) for g > 0; inside [0, 2g) a subtraction gives the same value exactly.
ZELVO_INLINE double wrap_phase(double x, double g, double twice_g) {
  if (x >= 0.0 && x < g) return x;
  if (x >= g && x < twice_g) return x - g;
  return std::fmod(x, g);
}

// The Hann window's weight of grain A at a grain phase, (1 - cos(2 pi u)) / 2
// with u = phase / G, written as cos^2(pi x) for x = u - 1/2 and taken from a
// polynomial in x^2 (a Chebyshev fit of degree 6, within 5.6e-9 on |x| <= 1/2).
// Rounded to float it lies within 4e-8 of the exact weight (the dsp tests check
// it), at a fifth of the cost of a cosine.
namespace grain_weight_fit {
inline constexpr double kCoefficients[] = {
    3.2638529815759636, -12.983442306338691, 30.083714895980386, -42.72505671375306,
    32.46955796417327,  -9.86960223328807,   0.9999999944722883};
}  // namespace grain_weight_fit

ZELVO_INLINE float grain_weight(double phase, const StretchSetup& s) {
  double u = phase * s.inverse_grain;
  // Phases of a grain or more (from step ratios beyond a grain) fold back.
  if (!(u >= 0.0 && u < 1.0)) u -= std::floor(u);
  const double x = u - 0.5;
  const double z = x * x;
  double p = grain_weight_fit::kCoefficients[0];
  for (std::size_t k = 1; k < std::size(grain_weight_fit::kCoefficients); ++k) {
    p = p * z + grain_weight_fit::kCoefficients[k];
  }
  return static_cast<float>(p);
}

// The stretch state held in registers while a run plays. `weight` is
// grain_weight(grain_phase), computed one sample ahead: it depends only on the
// phase, so its computation overlaps the rest of the sample.
struct StretchRegisters {
  double grain_phase = 0.0;
  double base = 0.0;  // the state's position
  double grain_offset = 0.0;
  std::uint32_t rng = 1;
  float weight = 0.0f;
};

// The weight is computed only when the stretch plays.
template <bool kStretch>
ZELVO_INLINE StretchRegisters load_stretch(const StretchState& state, const StretchSetup& s) {
  StretchRegisters r{state.grain_phase, state.position, state.grain_offset, state.rng};
  if constexpr (kStretch) r.weight = grain_weight(r.grain_phase, s);
  return r;
}

ZELVO_INLINE void store_stretch(const StretchRegisters& r, StretchState& state) {
  state.grain_phase = r.grain_phase;
  state.position = r.base;
  state.grain_offset = r.grain_offset;
  state.rng = r.rng;
}

// One sample of the two-grain reader at step ratio r over the region
// [start, end); `read(p)` gives the source frame at position p. False when the
// base ran past the region without loop: the voice then ends and is silent in
// this sample.
template <typename Reader>
ZELVO_INLINE bool read_stretched(StretchRegisters& st, const Reader& read, const StretchSetup& s,
                                 double r, double start, double end, F32x2& out) {
  const double g = s.grain;
  const double phase = st.grain_phase;
  const double phase_b = wrap_phase(s.half_grain + phase, g, s.twice_grain);
  const F32x2 a = read(st.base + phase + st.grain_offset);
  const F32x2 b = read(st.base + phase_b - 0.5 * st.grain_offset);
  const float h = st.weight;

  st.grain_phase = phase + r;
  if (st.grain_phase >= g) {
    st.grain_phase -= g;
    st.grain_offset = s.jitter_on ? draw_grain_offset(st.rng, s.jitter, g) : 0.0;
  }
  st.weight = grain_weight(st.grain_phase, s);

  st.base += s.base_step;
  if (!s.reverse) {
    if (st.base >= end) {
      if (!s.loop) return false;
      st.base = start;
    }
  } else if (st.base <= start) {
    if (!s.loop) return false;
    st.base = std::max(end - 1.0, start);
  }

  out = a * splat(h) + b * splat(1.0f - h);
  return true;
}

}  // namespace zelvo::dsp
