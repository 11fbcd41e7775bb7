#pragma once

#include <X11/Xlib.h>

#include <array>
#include <optional>

#include "platform/native_window.h"

namespace zelvo::platform {

// The pointer shapes of the editor's window, each loaded on first use from the
// user's cursor theme (the X core font's shape where the theme has none) and
// freed with this.
class X11Cursors {
 public:
  explicit X11Cursors(Display* display) : display_(display) {}
  ~X11Cursors();
  X11Cursors(const X11Cursors&) = delete;
  X11Cursors& operator=(const X11Cursors&) = delete;

  // None when no cursor of the shape could be loaded (the parent's then shows).
  Cursor get(PointerShape shape);

 private:
  Display* display_;
  std::array<std::optional<Cursor>, 3> loaded_;
};

}  // namespace zelvo::platform
