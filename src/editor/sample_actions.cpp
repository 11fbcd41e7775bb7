/*
 * Carries out the editor's slicing and normalizing commands. Both commands take the sample the
 * slot displays, build a new one from it and publish that to the slot.
 */
#include "editor/sample_actions.h"

#include <memory>

#include "sample/normalize.h"

namespace zelvo {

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
  // Reached when `mode` matches no case above; the result is then the same single marker as for
  // Manual.
  return {start};
}

void normalize_shown_sample(SampleSlot& slot) {
  // This handle keeps the old sample alive while the new one is built from it.
  const SharedSample shown = slot.display();
  slot.publish(std::make_shared<const SampleData>(normalize_and_trim(*shown)));
}

void auto_slice_shown_sample(SamplerParams& params, fw::ParamGestures& gestures, SampleSlot& slot,
                             ChopMode mode) {
  gestures.begin_edit(params.play_mode);
  // The gesture takes a normalized value, so the enum goes through the parameter's own conversion.
  gestures.set_normalized(params.play_mode,
                          params.play_mode.plain_to_normalized(static_cast<float>(PlayMode::Slice)));
  gestures.end_edit(params.play_mode);
  const SharedSample shown = slot.display();
  SliceMarkers markers = auto_slice_markers(*shown, mode, params.start.value(), params.end.value());
  slot.publish(std::make_shared<const SampleData>(shown->with_slices(std::move(markers))));
}

}  // namespace zelvo
