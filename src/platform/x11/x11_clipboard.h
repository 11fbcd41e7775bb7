#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>

#include "platform/x11/selection_transfer.h"
#include "platform/x11/x11_atoms.h"

namespace zelvo::platform {

// Reads the CLIPBOARD selection for a paste. The owner's TARGETS decide what is
// asked for: the files a file manager copied (x-special/gnome-copied-files, else
// text/uri-list) when it offers them, else text as UTF8_STRING, else STRING; a
// target that fails falls back to the next. The owner answers through events, so
// the GUI thread never waits for it.
class ClipboardReader {
 public:
  ClipboardReader(Display* display, Window window, const X11Atoms& atoms);

  // Asks for the text; `time` is that of the key press that asked for the paste.
  void request(Time time);

  // Takes the events of the transfer; true when `event` was one of them. A text
  // that has arrived is put in `text` (binary or overlong data is dropped).
  bool handle(const XEvent& event, std::optional<std::string>& text);

 private:
  // The target to ask for first, from the TARGETS answer.
  Atom preferred_target(const std::string& targets) const;
  // The target to ask for after `failed`; None when there is none left.
  Atom fallback_after(Atom failed) const;

  const X11Atoms& atoms_;
  SelectionTransfer transfer_;
  Time time_ = CurrentTime;
};

}  // namespace zelvo::platform
