#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "dsp/inline.h"
#include "dsp/stereo_pair.h"

namespace zelvo::dsp {

// What the voice sees of a sample: its frames, left and right side by side with
// the last frame once more at the end (2 * (frames + 1) floats), its rate and its
// slice markers. The owner of the sample builds it once and keeps the sample
// alive while voices read through it.
struct SourceView {
  const float* stereo = nullptr;
  std::size_t frames = 0;
  float sample_rate = 44100.0f;   // Hz, the rate the sample was recorded at
  std::span<const float> slices;  // slice starts, ascending fractions of the frames
  // Bounds of the short read paths as the bit patterns of doubles: for p >= 0
  // the patterns order like the values, and a negative p (sign bit set) or a
  // NaN compares above both, so one integer comparison checks 0 <= p < bound.
  std::uint64_t frames_bits = 0;      // frames
  std::uint64_t last_frame_bits = 0;  // frames - 1
};

inline SourceView make_source_view(const float* stereo, std::size_t frames, float sample_rate,
                                   std::span<const float> slices) {
  SourceView s;
  s.stereo = stereo;
  s.frames = frames;
  s.sample_rate = sample_rate;
  s.slices = slices;
  s.frames_bits = std::bit_cast<std::uint64_t>(static_cast<double>(frames));
  s.last_frame_bits =
      std::bit_cast<std::uint64_t>(frames > 0 ? static_cast<double>(frames - 1) : 0.0);
  return s;
}

// floor(p) as a frame index: NaN gives 0, values beyond the range saturate,
// then clamped to the sample.
inline std::size_t clamped_floor_index(double floor_p, std::size_t frames) {
  if (!(floor_p > 0.0)) return 0;  // also NaN
  if (!(floor_p < static_cast<double>(frames - 1))) return frames - 1;
  return static_cast<std::size_t>(floor_p);
}

// The source frame at a fractional position, clamped to the sample, for a
// sample of at least one frame. Positions inside the sample take the short
// way: truncation is the floor there.
template <bool kInterpolate>
ZELVO_INLINE F32x2 read_source(const SourceView& s, double p) {
  const auto p_bits = std::bit_cast<std::uint64_t>(p);
  if constexpr (kInterpolate) {
    std::size_t i0 = 0;
    float f = 0.0f;
    if (p_bits < s.last_frame_bits) {
      const auto i = static_cast<std::int64_t>(p);
      f = static_cast<float>(p - static_cast<double>(i));
      i0 = static_cast<std::size_t>(i);
    } else {
      const double floor_p = std::floor(p);
      i0 = clamped_floor_index(floor_p, s.frames);
      f = static_cast<float>(p - floor_p);
    }
    // Frames i0 and i0 + 1 (the last frame again at the end) in one load.
    const F32x2 a = load_two_pairs(s.stereo + 2 * i0);
    const F32x2 b = high_half(a);
    return a + (b - a) * splat(f);
  } else {
    const std::size_t i0 = p_bits < s.frames_bits
                               ? static_cast<std::size_t>(static_cast<std::int64_t>(p))
                               : clamped_floor_index(std::floor(p), s.frames);
    return load_pair(s.stereo + 2 * i0);
  }
}

// read_source as a callable, for the stages that read the source at positions of their own.
template <bool kInterpolate>
struct SourceReader {
  const SourceView& source;
  ZELVO_INLINE F32x2 operator()(double p) const { return read_source<kInterpolate>(source, p); }
};

}  // namespace zelvo::dsp
