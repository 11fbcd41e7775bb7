#pragma once

#include "dsp/source_reader.h"
#include "sample/sample_data.h"

namespace zelvo::instrument {

// The voices' view of a sample. It points into `sample`, which must outlive it.
inline dsp::SourceView sample_source(const sample::SampleData& sample) {
  return dsp::make_source_view(sample.stereo_frames().data(), sample.frame_count(),
                               sample.sample_rate(), sample.slices());
}

}  // namespace zelvo::instrument
