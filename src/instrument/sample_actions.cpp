/*
 * Builds a new shared sample from the shown one, trimmed and normalized or with other slice
 * markers, and publishes it to the slot as a whole, so an edit replaces the const sample it
 * started from instead of changing it in place.
 */
#include "instrument/sample_actions.h"

#include <memory>

#include "sample/normalize.h"

namespace zelvo::instrument {

using dsp::PlayMode;
using sample::ChopMode;
using sample::SampleData;
using sample::SampleSlot;
using sample::SliceMarkers;
using sample::detect_transients;
using sample::even_slices;
using sample::normalize_and_trim;

SliceMarkers auto_slice_markers(const SampleData& sample, ChopMode mode, float start, float end) {
  switch (mode) {
    case ChopMode::Transient:
      return detect_transients(sample.left(), sample.right(), sample.sample_rate());
    case ChopMode::Beat16:
      return even_slices(start, end, 16);
    case ChopMode::Region8:
      return even_slices(start, end, 8);
    case ChopMode::Manual:
      return {start};
  }
  // Reached only when `mode` matches no case above, since each of them returns; the result is then
  // the same as Manual's.
  return {start};
}

void normalize_and_publish(const SampleData& shown, SampleSlot& slot) {
  slot.publish(std::make_shared<const SampleData>(normalize_and_trim(shown)));
}

// The result of display() is dereferenced without a null test, so the slot must already show a
// sample.
void normalize_shown_sample(SampleSlot& slot) { normalize_and_publish(*slot.display(), slot); }

void auto_slice_and_publish(const SampleData& shown, SamplerParams& params,
                            params::ParamGestures& gestures, SampleSlot& slot, ChopMode mode) {
  gestures.begin_edit(params.play_mode);
  gestures.set_normalized(
      params.play_mode, params.play_mode.plain_to_normalized(static_cast<float>(PlayMode::Slice)));
  gestures.end_edit(params.play_mode);
  // The values of start and end are read once, here, so moving those parameters later leaves the
  // published markers alone.
  publish_with_slices(
      shown, auto_slice_markers(shown, mode, params.start.value(), params.end.value()), slot);
}

void auto_slice_shown_sample(SamplerParams& params, params::ParamGestures& gestures,
                             SampleSlot& slot, ChopMode mode) {
  auto_slice_and_publish(*slot.display(), params, gestures, slot, mode);
}

void publish_with_slices(const SampleData& shown, SliceMarkers markers, SampleSlot& slot) {
  slot.publish(std::make_shared<const SampleData>(shown.with_slices(std::move(markers))));
}

}  // namespace zelvo::instrument
