#include "editor/peak_window.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace zelvo::editor {

using sample::SampleData;
using sample::kOverviewBins;

PeakBins peak_window(const SampleData& sample, float a, float b) {
  if (a <= 0.001f && b >= 0.999f) return sample.overview();
  PeakBins bins{};
  const std::vector<float>& left = sample.left();
  const std::vector<float>& right = sample.right();
  const std::size_t n = std::min(left.size(), right.size());
  if (n == 0) return bins;

  const double frames = static_cast<double>(n);
  const std::size_t s = std::min(static_cast<std::size_t>(std::floor(
                                     static_cast<double>(std::clamp(a, 0.0f, 0.999f)) * frames)),
                                 n - 1);
  // b kept at least 0.001 past a and at most 1 (in that order, so that an a near 1
  // cannot give an empty range to clamp into).
  const float end = std::min(std::max(b, a + 0.001f), 1.0f);
  const std::size_t e0 = static_cast<std::size_t>(std::floor(static_cast<double>(end) * frames));
  const std::size_t e = s >= e0 ? s + 1 : std::min(e0, n);
  const std::size_t span = e - s;

  for (std::size_t i = 0; i < kOverviewBins; ++i) {
    const std::size_t lo = s + i * span / kOverviewBins;
    const std::size_t hi = std::min(e, std::max(s + (i + 1) * span / kOverviewBins, lo + 1));
    const std::size_t step = std::max<std::size_t>(1, (hi - lo) / 64);
    float peak = 0.0f;
    for (std::size_t k = lo; k < hi; k += step) {
      // Comparisons with NaN are false, so NaN frames never raise the peak.
      const float l = std::fabs(left[k]);
      const float r = std::fabs(right[k]);
      if (l > peak) peak = l;
      if (r > peak) peak = r;
    }
    bins[i] = std::min(peak, 1.0f);
  }
  return bins;
}

}  // namespace zelvo::editor
