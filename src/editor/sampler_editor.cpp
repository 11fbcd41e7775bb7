#include "editor/sampler_editor.h"

#include <imgui.h>

#include <utility>

#include "editor/editor_theme.h"
#include "editor/editor_window.h"
#include "editor/frame_view.h"
#include "editor/midi_handle.h"
#include "editor/pasted_path.h"
#include "editor/toolkit_input.h"
#include "platform/shell_drop.h"
#include "sample/builtin_sample.h"

namespace zelvo::editor {

using instrument::FeedbackCells;
using instrument::SampleLoadQueue;
using instrument::SamplerParams;
using sample::SampleData;
using sample::SampleSlot;
using sample::SharedSample;
using sample::make_builtin_sample;

namespace {

// A new frame at the latest this long after the last one, even without input.
constexpr std::chrono::milliseconds kRedrawInterval{16};

}  // namespace

SamplerEditor::SamplerEditor(std::shared_ptr<SamplerParams> params,
                             std::shared_ptr<SampleSlot> slot,
                             std::shared_ptr<FeedbackCells> feedback, SampleLoadQueue& loads,
                             std::shared_ptr<platform::FileDialog> dialog,
                             std::shared_ptr<instrument::PresetMemory> presets,
                             std::optional<std::filesystem::path> preset_folder)
    : params_(std::move(params)),
      slot_(std::move(slot)),
      feedback_(std::move(feedback)),
      loading_(loads, std::move(dialog)),
      user_presets_(
          params_,
          presets ? std::move(presets) : std::make_shared<instrument::PresetMemory>(*params_),
          std::move(preset_folder)) {}

void SamplerEditor::setup(float scale) {
  apply_editor_theme();
  add_editor_fonts(scale);
  new_window_ = true;
  // A new window takes shell drops once they are installed on it; the last one's
  // registration went with it. (A new scale keeps the window: installing again
  // finds it registered.)
  ui_.drop_installed = false;
}

std::chrono::milliseconds SamplerEditor::frame(const params::EditorInput& input,
                                               params::ParamGestures& gestures) {
  gestures_.attach(gestures);
  // A fresh window's context has no drag in progress: one that a closed window cut
  // off never saw its release. (A new scale keeps the window and its drag.)
  if (std::exchange(new_window_, false) && !ImGui::IsAnyItemActive()) {
    gestures_.end_all();
    ui_.drag_target = DragTarget::none();
  }
  zoom_.begin_frame(input.zoom);
  take_drag_outcome(ui_.midi_part, input.file_drag_ended);
  slot_->drain_retired();
  take_shell_drop(input);
  take_dropped_and_pasted_files(input);

  SharedSample sample = slot_->display();
  if (!sample) sample = std::make_shared<const SampleData>(make_builtin_sample());
  const FrameView view{*params_,
                       gestures_,
                       *feedback_,
                       *slot_,
                       loading_,
                       user_presets_,
                       ui_,
                       zoom_,
                       *sample,
                       feedback_->playhead.load(),
                       feedback_->meter_left.load(),
                       feedback_->meter_right.load()};
  draw_editor_window(view);
  return kRedrawInterval;
}

params::WindowRequests SamplerEditor::take_window_requests() {
  MidiPartState& part = ui_.midi_part;
  return {std::exchange(part.drag_request, std::nullopt),
          std::exchange(part.clipboard_request, std::nullopt)};
}

void SamplerEditor::take_shell_drop(const params::EditorInput& input) {
  // Installed only while the pointer is over the editor, so that the window under
  // it is the editor's own.
  if (!ui_.drop_installed && pointer_position()) {
    const platform::DropTargetInstall install = platform::install_drop_target(input.native_window);
    ui_.drop_installed = install.installed;
    ui_.drop_window = install.window;
  }
  if (ui_.drop_installed) {
    if (auto path = platform::take_dropped_path(ui_.drop_window)) loading_.load(*path);
  }
}

void SamplerEditor::take_dropped_and_pasted_files(const params::EditorInput& input) {
  // One of each per frame: the first dropped file and the first paste.
  if (!input.dropped_files.empty() && input.dropped_files.front()) {
    loading_.load(*input.dropped_files.front());
  }
  if (!input.pasted_texts.empty()) {
    const std::string& text = input.pasted_texts.front();
    if (take_paste_for_name_field(user_presets_, text)) return;
    if (auto file = pasted_file(text)) loading_.load(*file);
  }
}

}  // namespace zelvo::editor
