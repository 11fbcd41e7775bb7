#include "platform/x11/x11_clipboard.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/paste_text.h"

namespace zelvo::platform {

ClipboardReader::ClipboardReader(Display* display, Window window, const X11Atoms& atoms)
    : atoms_(atoms), transfer_(display, window, atoms.paste_property, atoms.incr, kMaxPasteBytes) {}

void ClipboardReader::request(Time time) {
  time_ = time;
  transfer_.start(atoms_.clipboard, atoms_.targets, time);
}

Atom ClipboardReader::preferred_target(const std::string& targets) const {
  std::vector<Atom> offered(targets.size() / sizeof(long));
  for (std::size_t i = 0; i < offered.size(); ++i) {
    long item = 0;
    std::memcpy(&item, targets.data() + i * sizeof(long), sizeof(long));
    offered[i] = static_cast<Atom>(item);
  }
  const auto offers = [&](Atom target) {
    return std::find(offered.begin(), offered.end(), target) != offered.end();
  };
  for (const Atom target : {atoms_.gnome_copied_files, atoms_.uri_list, atoms_.utf8_string}) {
    if (offers(target)) return target;
  }
  // Also when STRING is not listed: some owners list less than they convert.
  return offers(XA_STRING) ? XA_STRING : atoms_.utf8_string;
}

Atom ClipboardReader::fallback_after(Atom failed) const {
  const bool listed_or_files =
      failed == atoms_.targets || failed == atoms_.gnome_copied_files || failed == atoms_.uri_list;
  if (listed_or_files) return atoms_.utf8_string;
  // An owner without UTF8_STRING may still have Latin-1 text.
  if (failed == atoms_.utf8_string) return XA_STRING;
  return None;
}

bool ClipboardReader::handle(const XEvent& event, std::optional<std::string>& text) {
  const Atom asked = transfer_.target();
  switch (transfer_.handle(event)) {
    case SelectionTransfer::Step::NotMine:
      return false;
    case SelectionTransfer::Step::Pending:
      return true;
    case SelectionTransfer::Step::Failed:
      if (const Atom next = fallback_after(asked); next != None) {
        transfer_.start(atoms_.clipboard, next, time_);
      }
      return true;
    case SelectionTransfer::Step::Done:
      break;
  }
  if (asked == atoms_.targets) {
    transfer_.start(atoms_.clipboard, preferred_target(transfer_.data()), time_);
    return true;
  }
  // Owners answer UTF8_STRING with that type or a text type of their own; STRING
  // is Latin-1. File lists are URIs, in ASCII. What is not valid text is dropped by
  // the check.
  const bool latin1 = transfer_.type() == XA_STRING;
  text = paste_text_of(transfer_.data(), latin1 ? TextEncoding::Latin1 : TextEncoding::Utf8);
  return true;
}

}  // namespace zelvo::platform
