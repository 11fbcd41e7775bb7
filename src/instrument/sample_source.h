#pragma once

#include <algorithm>

#include "dsp/source_reader.h"
#include "sample/sample_data.h"

namespace zelvo {

// The voices' view of a sample. It points into `sample`, which must outlive it.
inline SourceView sample_source(const SampleData& sample) {
  return make_source_view(sample.left().data(), sample.right().data(),
                          std::min(sample.left().size(), sample.right().size()),
                          sample.sample_rate(), sample.slices());
}

}  // namespace zelvo
