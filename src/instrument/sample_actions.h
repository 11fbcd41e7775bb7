#pragma once

#include "instrument/sampler_params.h"
#include "params/param_gestures.h"
#include "sample/sample_data.h"
#include "sample/sample_slot.h"
#include "sample/slicing.h"

namespace zelvo::instrument {

// The markers "AUTO SLICE" builds for the shown sample: transients over the whole
// sample at its stored rate, 16 or 8 even slices over start..end, or one marker
// at start. `start` and `end` are the current plain values of those parameters.
sample::SliceMarkers auto_slice_markers(const sample::SampleData& sample, sample::ChopMode mode,
                                        float start, float end);

// "NORM": trims and normalizes `shown` and publishes the result.
void normalize_and_publish(const sample::SampleData& shown, sample::SampleSlot& slot);
// The same for the sample the slot shows.
void normalize_shown_sample(sample::SampleSlot& slot);

// "AUTO SLICE": switches to Slice mode in one gesture, then publishes `shown` with
// the markers of `mode`.
void auto_slice_and_publish(const sample::SampleData& shown, SamplerParams& params,
                            params::ParamGestures& gestures, sample::SampleSlot& slot,
                            sample::ChopMode mode);
// The same for the sample the slot shows.
void auto_slice_shown_sample(SamplerParams& params, params::ParamGestures& gestures,
                             sample::SampleSlot& slot, sample::ChopMode mode);

// Publishes `shown` with other slice markers (a marker moved, added or removed).
void publish_with_slices(const sample::SampleData& shown, sample::SliceMarkers markers,
                         sample::SampleSlot& slot);

}  // namespace zelvo::instrument
