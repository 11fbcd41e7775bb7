#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/window_limits.h"

namespace zelvo::platform {

// The keys a GUI toolkit needs for navigation, editing and shortcuts. The
// values are small, so they can index a key-state table.
enum class Key : std::uint8_t {
  Other,
  Tab,
  Left,
  Right,
  Up,
  Down,
  PageUp,
  PageDown,
  Home,
  End,
  Insert,
  Delete,
  Backspace,
  Space,
  Enter,
  Escape,
  KeypadEnter,
  A,
  C,
  V,
  X,
  Y,
  Z,
  Plus,   // also "=", which shares its key on many layouts, and the keypad's
  Minus,  // also the keypad's
  Count
};

// The pointer's shapes the editor shows over its window. (Not "CursorShape": X11's
// headers define that name as a macro.)
enum class PointerShape : std::uint8_t {
  Arrow,
  ResizeHorizontal,  // a left-right double arrow: something to drag sideways
  ResizeDiagonal,    // towards the bottom-right corner: the size grip
};

struct Modifiers {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

// What happened to the window, in the order it happened. Positions are in the
// window's physical pixels from its top-left corner.
namespace window_event {
struct PointerMoved {
  float x, y;
};
struct PointerLeft {};
// Button 0 primary, 1 secondary, 2 middle.
struct ButtonChanged {
  int button;
  bool down;
  float x, y;
};
// In notches: +1 per click away from the user (up) or to the left.
struct WheelTurned {
  float vertical, horizontal;
};
struct KeyChanged {
  Key key;
  bool down;
  Modifiers modifiers;
};
struct ModifiersChanged {
  Modifiers modifiers;
};
struct CharacterTyped {
  char32_t codepoint;
};
// The paste shortcut with text on the clipboard; delivered once the clipboard's
// owner has answered.
struct TextPasted {
  std::string text;
};
// A drop (or, on Windows, the paste shortcut with files copied in Explorer on the
// clipboard); the path is empty when what was dropped is no local file.
struct FileDropped {
  std::optional<std::filesystem::path> path;
};
// A drag begun with start_file_drag has ended: dropped on a window that took the
// file, or not (cancelled, refused, released over no target or over this window).
struct FileDragEnded {
  bool dropped;
};
struct Resized {
  base::PixelSize size;
};
// The system lost some of the window's picture (uncovered, mapped again): the
// next frame must be put on the screen even when it draws the same.
struct Exposed {};
struct FocusLost {};
// The system destroyed the window (its parent went away); nothing more will come.
struct Destroyed {};
}  // namespace window_event

using WindowEvent =
    std::variant<window_event::PointerMoved, window_event::PointerLeft, window_event::ButtonChanged,
                 window_event::WheelTurned, window_event::KeyChanged,
                 window_event::ModifiersChanged, window_event::CharacterTyped,
                 window_event::TextPasted, window_event::FileDropped, window_event::FileDragEnded,
                 window_event::Resized, window_event::Exposed, window_event::FocusLost,
                 window_event::Destroyed>;

// A child window of a host's window with an OpenGL 3.3 core context that never
// waits for vertical sync. Used on the host's GUI thread only.
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;

  // Appends what happened since the last call; never waits.
  virtual void poll(std::vector<WindowEvent>& events) = 0;

  // Makes the window's GL context current for drawing; false when it cannot be
  // (the window is gone). `release_current` gives the previous context back.
  virtual bool make_current() = 0;
  // Makes the context current without drawing to the window, which may be gone:
  // enough to delete GL objects. When it cannot, no context at all is current
  // (GL calls then do nothing). Either way `release_current` follows.
  virtual bool make_current_detached() = 0;
  virtual void release_current() = 0;
  virtual void swap_buffers() = 0;

  virtual void resize(base::PixelSize size) = 0;
  virtual base::PixelSize size() const = 0;
  virtual void set_visible(bool visible) = 0;
  // The pointer's shape while it is over the window; cheap when it stays the same.
  virtual void set_cursor(PointerShape shape) = 0;
  // Whether anything of the window can be on the screen, as of the last `poll`:
  // false while it or one of its ancestors is hidden (unmapped on X11), or its
  // top-level window minimised. The `poll` that finds it false reports the
  // buttons still held as released, the pointer gone and the focus lost: the
  // window sees no more input, so every drag begun gets its end.
  virtual bool viewable() const = 0;
  // False once the system has destroyed the window.
  virtual bool alive() const = 0;

  // Drags `file` out of the window, as the system's file drags do, from the
  // primary press that is held now; a FileDragEnded event tells how it ended. (On
  // Windows the system runs the whole drag before this returns.)
  virtual void start_file_drag(const std::filesystem::path& file) = 0;
  // Puts `text` on the system's clipboard, for as long as the window lives or
  // nothing else is copied.
  virtual void copy_text(const std::string& text) = 0;

  // The display connection's file descriptor (-1 where there is none); the
  // windows of one thread may share it.
  virtual int connection_fd() const = 0;
  // The handle a system drop target would be installed on (HWND on Windows);
  // null where the window takes drops itself.
  virtual void* drop_target_handle() const = 0;
};

// Opens a child of `parent` (an X11 Window id; an HWND on Windows), hidden until
// `set_visible(true)`. Null, with nothing left behind, when the window or a 3.3
// core context cannot be made.
std::unique_ptr<NativeWindow> open_native_window(std::uintptr_t parent, base::PixelSize size);

}  // namespace zelvo::platform
