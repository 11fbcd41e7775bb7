#pragma once

#include "sample/sample_data.h"

namespace zelvo::sample {

// Trims leading silence (below 0.004) and scales the rest to peak at -0.5 dBFS,
// raising by at most +24 dB. The analysis is computed afresh on the result.
SampleData normalize_and_trim(const SampleData& sample);

}  // namespace zelvo::sample
