#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "editor/editor_ui_state.h"
#include "editor/editor_zoom.h"
#include "editor/load_flow.h"
#include "editor/main_layout.h"
#include "editor/tracked_gestures.h"
#include "editor/user_presets_popup.h"
#include "instrument/feedback_cells.h"
#include "instrument/preset_memory.h"
#include "instrument/sample_load_queue.h"
#include "instrument/sampler_params.h"
#include "instrument/user_presets.h"
#include "params/editor.h"
#include "platform/file_dialog.h"
#include "sample/sample_slot.h"

namespace zelvo::editor {

// The instrument's editor object, made once per instance: the shared handles it
// draws from and writes to, and what it keeps for the instance's whole life. It
// goes before the engine, whose loads it queues. `presets` remembers the preset
// loaded last (shared with the instance's hosts' loads; a fresh one when none is
// given); the user's presets are in `preset_folder`.
class SamplerEditor final : public params::Editor {
 public:
  SamplerEditor(
      std::shared_ptr<instrument::SamplerParams> params, std::shared_ptr<sample::SampleSlot> slot,
      std::shared_ptr<instrument::FeedbackCells> feedback, instrument::SampleLoadQueue& loads,
      std::shared_ptr<platform::FileDialog> dialog = platform::make_system_file_dialog(),
      std::shared_ptr<instrument::PresetMemory> presets = nullptr,
      std::optional<std::filesystem::path> preset_folder = instrument::user_preset_folder());

  LoadFlow& loading() { return loading_; }
  const LoadFlow& loading() const { return loading_; }
  UserPresets& user_presets() { return user_presets_; }
  const EditorUiState& ui_state() const { return ui_; }
  EditorUiState& ui_state() { return ui_; }

  params::EditorSize& size() override { return *params_->editor_state; }
  params::EditorSize::Size min_size() const override {
    return {static_cast<std::uint32_t>(kMinimumWidth), static_cast<std::uint32_t>(kMinimumHeight)};
  }
  void setup(float scale) override;
  std::chrono::milliseconds frame(const params::EditorInput& input,
                                  params::ParamGestures& gestures) override;
  std::optional<float> take_zoom_request() override { return zoom_.take_chosen(); }
  params::WindowRequests take_window_requests() override;

 private:
  void take_shell_drop(const params::EditorInput& input);
  void take_dropped_and_pasted_files(const params::EditorInput& input);

  std::shared_ptr<instrument::SamplerParams> params_;
  std::shared_ptr<sample::SampleSlot> slot_;
  std::shared_ptr<instrument::FeedbackCells> feedback_;
  EditorUiState ui_;
  EditorZoom zoom_;
  TrackedGestures gestures_;
  // A window opened (or its scale changed) since the last frame.
  bool new_window_ = true;
  LoadFlow loading_;
  UserPresets user_presets_;
};

}  // namespace zelvo::editor
