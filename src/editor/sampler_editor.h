#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "editor/editor_ui_state.h"
#include "editor/editor_zoom.h"
#include "editor/load_flow.h"
#include "editor/main_layout.h"
#include "editor/tracked_gestures.h"
#include "instrument/feedback_cells.h"
#include "instrument/sample_load_queue.h"
#include "instrument/sampler_params.h"
#include "params/editor.h"
#include "platform/file_dialog.h"
#include "sample/sample_slot.h"

namespace zelvo {

// The instrument's editor object, made once per instance: the shared handles it
// draws from and writes to, and what it keeps for the instance's whole life. It
// goes before the engine, whose loads it queues.
class SamplerEditor final : public fw::Editor {
 public:
  SamplerEditor(std::shared_ptr<SamplerParams> params, std::shared_ptr<SampleSlot> slot,
                std::shared_ptr<FeedbackCells> feedback, SampleLoadQueue& loads,
                std::shared_ptr<fw::FileDialog> dialog = fw::make_system_file_dialog());

  LoadFlow& loading() { return loading_; }
  const LoadFlow& loading() const { return loading_; }
  const EditorUiState& ui_state() const { return ui_; }
  EditorUiState& ui_state() { return ui_; }

  fw::EditorSize& size() override { return *params_->editor_state; }
  fw::EditorSize::Size min_size() const override {
    return {static_cast<std::uint32_t>(kMinimumWidth), static_cast<std::uint32_t>(kMinimumHeight)};
  }
  void setup(float scale) override;
  std::chrono::milliseconds frame(const fw::EditorInput& input,
                                  fw::ParamGestures& gestures) override;
  std::optional<float> take_zoom_request() override { return zoom_.take_chosen(); }

 private:
  void take_shell_drop(const fw::EditorInput& input);
  void take_dropped_and_pasted_files(const fw::EditorInput& input);

  std::shared_ptr<SamplerParams> params_;
  std::shared_ptr<SampleSlot> slot_;
  std::shared_ptr<FeedbackCells> feedback_;
  EditorUiState ui_;
  EditorZoom zoom_;
  TrackedGestures gestures_;
  // A window opened (or its scale changed) since the last frame.
  bool new_window_ = true;
  LoadFlow loading_;
};

}  // namespace zelvo
