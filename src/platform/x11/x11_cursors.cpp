#include "platform/x11/x11_cursors.h"

#include <X11/Xcursor/Xcursor.h>

namespace zelvo::platform {
namespace {

// Themes name their cursors as CSS does; the older X names come last, as every
// theme and the core cursor font know them.
std::array<const char*, 2> names_of(PointerShape shape) {
  switch (shape) {
    case PointerShape::ResizeHorizontal:
      return {"ew-resize", "sb_h_double_arrow"};
    case PointerShape::ResizeDiagonal:
      return {"nwse-resize", "bottom_right_corner"};
    case PointerShape::Arrow:
      break;
  }
  return {"default", "left_ptr"};
}

}  // namespace

X11Cursors::~X11Cursors() {
  for (const std::optional<Cursor>& cursor : loaded_) {
    if (cursor && *cursor != None) XFreeCursor(display_, *cursor);
  }
}

Cursor X11Cursors::get(PointerShape shape) {
  std::optional<Cursor>& cursor = loaded_[static_cast<std::size_t>(shape)];
  if (!cursor) {
    cursor = None;
    for (const char* name : names_of(shape)) {
      cursor = XcursorLibraryLoadCursor(display_, name);
      if (*cursor != None) break;
    }
  }
  return *cursor;
}

}  // namespace zelvo::platform
