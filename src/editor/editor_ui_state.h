#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "sample/slicing.h"

namespace zelvo::editor {

// What a drag on the waveform moves.
struct DragTarget {
  enum class Kind { None, Start, End, Marker };
  Kind kind = Kind::None;
  std::size_t marker = 0;  // for Kind::Marker

  static DragTarget none() { return {}; }
  static DragTarget start() { return {Kind::Start, 0}; }
  static DragTarget end() { return {Kind::End, 0}; }
  static DragTarget slice_marker(std::size_t index) { return {Kind::Marker, index}; }
  bool is_marker(std::size_t index) const { return kind == Kind::Marker && marker == index; }
  friend bool operator==(const DragTarget&, const DragTarget&) = default;
};

// The MIDI handle's work with the window: the part's file it asked the window to
// drag out or to copy the path of, and what went wrong last.
struct MidiPartState {
  std::optional<std::filesystem::path> drag_request;
  std::optional<std::string> clipboard_request;
  std::optional<std::filesystem::path> dragged;  // until the window says how it ended
  std::optional<std::filesystem::path> copied;   // its path is on the clipboard
  bool copied_shown = false;                     // "COPIED" until the pointer leaves
  std::string error;                             // why the last file was not written
};

// The editor's own state: made with the editor, kept while windows open and close.
// The status text and the dialog flag live in the editor's LoadFlow.
struct EditorUiState {
  bool drop_installed = false;  // the system's drop target is installed
  void* drop_window = nullptr;  // the window whose shell drops are taken
  DragTarget drag_target;
  std::size_t selected_slice = 0;
  float zoom = 1.0f;         // 1..16; the view shows 1 / zoom of the sample
  float view_offset = 0.0f;  // start of the view, 0 .. 1 - 1/zoom
  sample::ChopMode chop_mode = sample::ChopMode::Transient;
  MidiPartState midi_part;
};

}  // namespace zelvo::editor
