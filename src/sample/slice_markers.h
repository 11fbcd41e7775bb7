#pragma once

#include <vector>

namespace zelvo::sample {

inline constexpr std::size_t kMaxSliceMarkers = 16;

// Slice start positions as ascending fractions 0..1 of the frame count, at most 16.
// A slice ends where the next one starts, the last one at the end of the sample.
using SliceMarkers = std::vector<float>;

}  // namespace zelvo::sample
