/*
 * Turns clicks and drags on the handle into a freshly written part, and leaves requests for the
 * window in the shared `view.ui.midi_part` state. Input runs before drawing, because drawing takes
 * the facts that input returns and shows the state it left. The dragged path stays in the state
 * until the drag's outcome arrives, which decides whether that file is removed.
 */
#include "editor/midi_handle.h"

#include <system_error>
#include <utility>
#include <variant>

#include "editor/midi_part_file.h"
#include "editor/painter.h"
#include "editor/palette.h"
#include "editor/widgets.h"
#include "platform/path_text.h"

namespace zelvo::editor {
namespace {

constexpr float kRounding = 2.0f;

// The part written for this frame's sample, or nothing (the error kept to show).
std::optional<std::filesystem::path> written_part(const FrameView& view) {
  auto written = write_midi_part(view.sample, view.params, view.feedback.tempo.load());
  MidiPartState& state = view.ui.midi_part;
  if (auto* error = std::get_if<std::string>(&written)) {
    state.error = *error;
    return std::nullopt;
  }
  // An error lasts until the next write that succeeds, so the handle stays in the alert colour
  // between attempts.
  state.error.clear();
  return std::get<std::filesystem::path>(written);
}

std::string path_text(const std::filesystem::path& path) {
  return platform::native_path_text(path.native()).value_or(platform::path_bytes(path));
}

}  // namespace

Interaction midi_handle_input(const FrameView& view, const Rect& handle) {
  const Interaction facts = interact("midi", handle, Sense::ClickAndDrag);
  MidiPartState& state = view.ui.midi_part;
  // This shows the state from before this frame's click or drag, so the text of a new failure
  // appears one frame later.
  if (state.error.empty()) {
    tooltip("Drag onto a track, or click to copy the MIDI file's path");
  } else {
    const std::string text = "ERROR: " + state.error;
    tooltip(text.c_str());
  }
  if (!facts.hovered) state.copied_shown = false;
  if (facts.drag_started) {
    if (auto file = written_part(view)) {
      // The path is copied here before the next line moves it away; the request may be consumed
      // while `dragged` still waits for the outcome.
      state.dragged = file;
      state.drag_request = std::move(file);
    }
  }
  if (facts.clicked) {
    if (auto file = written_part(view)) {
      state.clipboard_request = path_text(*file);
      state.copied = std::move(file);
      state.copied_shown = true;
    }
  }
  return facts;
}

void draw_midi_handle(const FrameView& view, const Rect& handle, const Interaction& facts) {
  const MidiPartState& state = view.ui.midi_part;
  const bool failed = !state.error.empty();
  fill_rect(handle, facts.hovered ? palette::button_hover : palette::hint_box, kRounding);
  outline_rect(handle, failed ? palette::alert : palette::accent, kRounding);
  text_centred(state.copied_shown ? "COPIED" : "MIDI", font_size::hint,
               failed ? palette::alert : palette::accent, handle.centre_x(), handle.centre_y());
}

void take_drag_outcome(MidiPartState& state, std::optional<bool> dropped) {
  // No value means there is no outcome yet, so `dragged` is kept for a later call.
  if (!dropped) return;
  const std::optional<std::filesystem::path> dragged = std::exchange(state.dragged, std::nullopt);
  // A click and a drag on the same sample give the same file name, so the dragged file can be the
  // one whose path was copied. With nothing copied, the two differ and the file goes.
  if (*dropped || !dragged || dragged == state.copied) return;
  std::error_code ignored;
  std::filesystem::remove(*dragged, ignored);
}

}  // namespace zelvo::editor
