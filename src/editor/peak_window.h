#pragma once

#include <array>

#include "sample/sample_data.h"

namespace zelvo::editor {

using PeakBins = std::array<float, sample::kOverviewBins>;

// The 256 peak bars over the fractions [a, b] of the sample: its precomputed
// overview for the whole sample, otherwise read from the frames, at most 127
// positions a bin (the stride grows with the bin), each bin at most 1.
PeakBins peak_window(const sample::SampleData& sample, float a, float b);

}  // namespace zelvo::editor
