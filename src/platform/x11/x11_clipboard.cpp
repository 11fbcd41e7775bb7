#include "platform/x11/x11_clipboard.h"

#include <X11/Xatom.h>

#include "platform/paste_text.h"

namespace fw {

ClipboardReader::ClipboardReader(Display* display, Window window, const X11Atoms& atoms)
    : atoms_(atoms), transfer_(display, window, atoms.paste_property, atoms.incr, kMaxPasteBytes) {}

void ClipboardReader::request(Time time) {
  time_ = time;
  transfer_.start(atoms_.clipboard, atoms_.utf8_string, time);
}

bool ClipboardReader::handle(const XEvent& event, std::optional<std::string>& text) {
  const Atom asked = transfer_.target();
  switch (transfer_.handle(event)) {
    case SelectionTransfer::Step::NotMine:
      return false;
    case SelectionTransfer::Step::Pending:
      return true;
    case SelectionTransfer::Step::Failed:
      // An owner without UTF8_STRING may still have Latin-1 text.
      if (asked == atoms_.utf8_string) transfer_.start(atoms_.clipboard, XA_STRING, time_);
      return true;
    case SelectionTransfer::Step::Done:
      break;
  }
  // Owners answer UTF8_STRING with that type or a text type of their own; STRING
  // is Latin-1. What is not valid text is dropped by the check.
  const bool latin1 = transfer_.type() == XA_STRING;
  text = paste_text_of(transfer_.data(), latin1 ? TextEncoding::Latin1 : TextEncoding::Utf8);
  return true;
}

}  // namespace fw
