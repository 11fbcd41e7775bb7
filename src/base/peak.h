#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define ZELVO_PEAK_SSE2 1
#endif

namespace zelvo::base {

// The largest of `floor` and the magnitudes of `count` samples; NaN samples are
// skipped, as std::max keeps its first argument when the second is NaN. Eight
// running peaks at a time: the maximum of a set does not depend on the order it
// is taken in, so the result is the plain loop's to the bit.
inline float peak_magnitude(const float* samples, std::size_t count, float floor = 0.0f) {
  std::size_t i = 0;
  float peak = floor;
#if ZELVO_PEAK_SSE2
  // maxps(x, p) gives p where x is NaN, and keeps a NaN p: std::max(p, x).
  const __m128 magnitude_bits = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  __m128 low = _mm_set1_ps(floor);
  __m128 high = low;
  for (; i + 8 <= count; i += 8) {
    low = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(samples + i), magnitude_bits), low);
    high = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(samples + i + 4), magnitude_bits), high);
  }
  float lanes[8];
  _mm_storeu_ps(lanes, low);
  _mm_storeu_ps(lanes + 4, high);
  for (const float p : lanes) peak = std::max(peak, p);
#endif
  for (; i < count; ++i) peak = std::max(peak, std::fabs(samples[i]));
  return peak;
}

}  // namespace zelvo::base
