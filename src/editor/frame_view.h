#pragma once

#include <cstdint>

#include "editor/editor_ui_state.h"
#include "editor/editor_zoom.h"
#include "editor/load_flow.h"
#include "editor/user_presets_popup.h"
#include "instrument/feedback_cells.h"
#include "instrument/sampler_params.h"
#include "params/param_gestures.h"
#include "sample/sample_data.h"
#include "sample/sample_slot.h"

namespace zelvo::editor {

// Everything one frame's drawing reads and changes: the shared handles, the
// editor's state, the sample shown this frame and the feedback values read once
// at the frame's start.
struct FrameView {
  instrument::SamplerParams& params;
  params::ParamGestures& gestures;
  instrument::FeedbackCells& feedback;
  sample::SampleSlot& slot;
  LoadFlow& loading;
  UserPresets& user_presets;
  EditorUiState& ui;
  EditorZoom& editor_zoom;
  const sample::SampleData& sample;
  float playhead;
  float meter_left;
  float meter_right;

  void preview(std::uint32_t note) const { feedback.preview_note.store(note); }
};

}  // namespace zelvo::editor
