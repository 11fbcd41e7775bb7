#pragma once

#include <cfloat>
#include <cmath>
#include <cstddef>

namespace fw {

// Hosts and their validators reject NaN, infinite and subnormal samples; any such
// value leaving the plug-in becomes 0.
inline void clean_output(float* samples, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const float magnitude = std::fabs(samples[i]);
    if (!(magnitude >= FLT_MIN && magnitude <= FLT_MAX)) samples[i] = 0.0f;
  }
}

}  // namespace fw
