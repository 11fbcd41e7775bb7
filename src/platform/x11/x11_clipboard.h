#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>

#include "platform/x11/selection_transfer.h"
#include "platform/x11/x11_atoms.h"

namespace fw {

// Reads the CLIPBOARD selection's text for a paste: UTF8_STRING, else STRING.
// The owner answers through events, so the GUI thread never waits for it.
class ClipboardReader {
 public:
  ClipboardReader(Display* display, Window window, const X11Atoms& atoms);

  // Asks for the text; `time` is that of the key press that asked for the paste.
  void request(Time time);

  // Takes the events of the transfer; true when `event` was one of them. A text
  // that has arrived is put in `text` (binary or overlong data is dropped).
  bool handle(const XEvent& event, std::optional<std::string>& text);

 private:
  const X11Atoms& atoms_;
  SelectionTransfer transfer_;
  Time time_ = CurrentTime;
};

}  // namespace fw
