#pragma once

#include "framework/param_gestures.h"
#include "plugin/sampler_params.h"
#include "sample/sample_data.h"
#include "sample/sample_slot.h"
#include "sample/slicing.h"

namespace zelvo {

// The markers "AUTO SLICE" builds for the shown sample: transients over the whole
// sample at its stored rate, 16 or 8 even slices over start..end, or one marker
// at start. `start` and `end` are the current plain values of those parameters.
SliceMarkers auto_slice_markers(const SampleData& sample, ChopMode mode, float start, float end);

// "NORM": trims and normalizes the shown sample and publishes the result.
void normalize_shown_sample(SampleSlot& slot);

// "AUTO SLICE": switches to Slice mode in one gesture, then publishes the shown
// sample with the markers of `mode`.
void auto_slice_shown_sample(SamplerParams& params, fw::ParamGestures& gestures, SampleSlot& slot,
                             ChopMode mode);

}  // namespace zelvo
