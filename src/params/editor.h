#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "params/editor_size.h"
#include "params/param_gestures.h"
#include "platform/native_window.h"

namespace zelvo::params {

// Where the window keeps a key's state in the toolkit's context (io.KeysDown).
constexpr int toolkit_key_slot(platform::Key key) { return static_cast<int>(key); }

// What a window hands an editor's frame besides the toolkit's own input (pointer,
// buttons, wheel, keys, which the window feeds into the toolkit's context).
struct EditorInput {
  // Files dropped on the window since the last frame, in drop order; an entry
  // without a usable path (not a local file) has none.
  std::vector<std::optional<std::filesystem::path>> dropped_files;
  // The texts of the paste events since the last frame (the paste shortcut with
  // text on the clipboard), oldest first.
  std::vector<std::string> pasted_texts;
  // The native window the editor is drawn in (HWND on Windows), for the system's
  // own drop target; null where there is none.
  void* native_window = nullptr;
  // The zoom the window draws at (one of kEditorZooms).
  float zoom = 1.0f;
  // How the file drag the editor asked for ended, in the frame after it did:
  // true when it was dropped on a window that took the file.
  std::optional<bool> file_drag_ended;
};

// What an editor asks of its window after a frame.
struct WindowRequests {
  // A file to drag out of the window, from the primary press held now.
  std::optional<std::filesystem::path> file_drag;
  // A text for the system's clipboard.
  std::optional<std::string> clipboard_text;
};

// A plug-in's editor as the formats keep it: made once per instance, right after
// the plug-in itself, and kept as long as the instance lives, so that what it
// holds outlasts any window a host opens and closes. Its window is the editor
// host's: it opens, sizes and closes it, makes a toolkit (Dear ImGui) context
// of its own for each window and makes it current around every call below.
//
// Everything here runs on the host's GUI thread.
class Editor {
 public:
  virtual ~Editor() = default;

  // The persisted window size in logical pixels, which the window opens at and
  // records resizes in, and the smallest size the editor accepts.
  virtual EditorSize& size() = 0;
  virtual EditorSize::Size min_size() const = 0;

  // Each time a window opens, and again when its scale changes: the theme and the
  // fonts (sizes times `scale`) of the fresh context.
  virtual void setup(float scale) = 0;

  // One frame, between the toolkit's new frame and its render. Returns how soon the
  // next frame must come even without input.
  virtual std::chrono::milliseconds frame(const EditorInput& input, ParamGestures& gestures) = 0;

  // The zoom the user chose in the frames since the last call, once. The window
  // asks the host for the zoomed size; a host that refuses leaves the window as
  // it is, with the layout at the new zoom where it still fits.
  virtual std::optional<float> take_zoom_request() { return std::nullopt; }

  // What the frames since the last call asked of the window, once.
  virtual WindowRequests take_window_requests() { return {}; }
};

}  // namespace zelvo::params
