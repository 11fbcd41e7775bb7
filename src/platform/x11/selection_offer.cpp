/*
 * Serves a selection to other clients from bytes held in memory. The list of pairs doubles as the
 * ownership flag: taking the selection fills it, losing it empties it. Requests come in through
 * the event handler, and the answer writes the property on the requestor's window before it sends
 * the notification, since the requestor reads the property on that event.
 */
#include "platform/x11/selection_offer.h"

#include <X11/Xatom.h>

namespace zelvo::platform {

SelectionOffer::SelectionOffer(Display* display, Window window, Atom selection, Atom targets)
    : display_(display), window_(window), selection_(selection), targets_(targets) {}

bool SelectionOffer::offer(std::vector<std::pair<Atom, std::string>> data, Time time) {
  data_ = std::move(data);
  answered_ = 0;
  XSetSelectionOwner(display_, selection_, window_, time);
  // The server ignores a claim whose time is older than the last change of owner, without an
  // error, so the owner is asked for.
  if (XGetSelectionOwner(display_, selection_) != window_) data_.clear();
  return owned();
}

bool SelectionOffer::handle(const XEvent& event) {
  if (event.type == SelectionClear && event.xselectionclear.selection == selection_) {
    data_.clear();
    return true;
  }
  if (event.type == SelectionRequest && event.xselectionrequest.selection == selection_) {
    answer(event.xselectionrequest);
    return true;
  }
  return false;
}

void SelectionOffer::answer(const XSelectionRequestEvent& request) {
  // Old clients name no property: the target is the property then.
  const Atom property = request.property != None ? request.property : request.target;
  Atom given = None;
  if (request.target == targets_ && owned()) {
    // Xlib takes format 32 data as an array of long, also where long has 64 bits.
    std::vector<long> atoms = {static_cast<long>(targets_)};
    for (const auto& [target, bytes] : data_) atoms.push_back(static_cast<long>(target));
    XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()),
                    static_cast<int>(atoms.size()));
    given = property;
  }
  for (const auto& [target, bytes] : data_) {
    if (target != request.target) continue;
    XChangeProperty(display_, request.requestor, property, target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(bytes.data()),
                    static_cast<int>(bytes.size()));
    given = property;
    ++answered_;
  }
  XEvent reply{};
  XSelectionEvent& notify = reply.xselection;
  notify.type = SelectionNotify;
  notify.display = display_;
  notify.requestor = request.requestor;
  notify.selection = request.selection;
  notify.target = request.target;
  // Still None when nothing above matched, which tells the requestor that its request was refused.
  notify.property = given;
  notify.time = request.time;
  // The requestor may be gone; the error is swallowed on our connection.
  XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
  XFlush(display_);
}

}  // namespace zelvo::platform
