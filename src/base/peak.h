#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace zelvo::base {

// The largest of `floor` and the magnitudes of `count` samples; NaN samples are
// skipped, as std::max keeps its first argument when the second is NaN. Eight
// running peaks let the compiler keep them in vector registers: the maximum of a
// set does not depend on the order it is taken in, so the result is the plain
// loop's to the bit.
inline float peak_magnitude(const float* samples, std::size_t count, float floor = 0.0f) {
  constexpr std::size_t kWays = 8;
  float peaks[kWays];
  std::fill(peaks, peaks + kWays, floor);
  std::size_t i = 0;
  for (; i + kWays <= count; i += kWays) {
    for (std::size_t k = 0; k < kWays; ++k) {
      peaks[k] = std::max(peaks[k], std::fabs(samples[i + k]));
    }
  }
  float peak = floor;
  for (; i < count; ++i) peak = std::max(peak, std::fabs(samples[i]));
  for (const float p : peaks) peak = std::max(peak, p);
  return peak;
}

}  // namespace zelvo::base
