#pragma once

#include <X11/Xlib.h>

namespace zelvo::platform {

// The atoms the window's protocols use, interned in one round trip.
struct X11Atoms {
  Atom clipboard, utf8_string, incr, paste_property, drop_property;
  Atom xdnd_aware, xdnd_enter, xdnd_position, xdnd_status, xdnd_leave, xdnd_drop, xdnd_finished;
  Atom xdnd_selection, xdnd_type_list, xdnd_action_copy, uri_list;
  Atom targets, gnome_copied_files, text_plain_utf8;

  static X11Atoms intern(Display* display);
};

}  // namespace zelvo::platform
