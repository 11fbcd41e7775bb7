/*
 * Fetches a selection as a small state machine driven by events. A start moves it from Idle to
 * Waiting; the owner's notification then either ends the transfer with the whole data or, when the
 * property has the INCR type, moves it to Incremental, where each new property value adds a piece
 * until an empty one ends it. Reading the property also deletes it, which is the owner's cue to
 * send the next piece.
 */
#include "platform/x11/selection_transfer.h"

namespace zelvo::platform {

SelectionTransfer::SelectionTransfer(Display* display, Window window, Atom property, Atom incr,
                                     std::size_t limit)
    : display_(display), window_(window), property_(property), incr_(incr), limit_(limit) {}

void SelectionTransfer::start(Atom selection, Atom target, Time time) {
  selection_ = selection;
  target_ = target;
  type_ = None;
  data_.clear();
  state_ = State::Waiting;
  // Clears what a dropped transfer may have left, so that it is not read as the new answer.
  XDeleteProperty(display_, window_, property_);
  XConvertSelection(display_, selection, target, property_, window_, time);
  XFlush(display_);
}

SelectionTransfer::Step SelectionTransfer::fail() {
  state_ = State::Idle;
  data_.clear();
  XDeleteProperty(display_, window_, property_);
  return Step::Failed;
}

bool SelectionTransfer::read_property(std::string& into, Atom& type) {
  Atom actual_type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long bytes_after = 0;
  unsigned char* bytes = nullptr;
  // Lengths are counted in 32-bit units; one more than the limit tells "too long".
  const long units = static_cast<long>(limit_ / 4 + 1);
  const int status =
      XGetWindowProperty(display_, window_, property_, 0, units, True, AnyPropertyType,
                         &actual_type, &format, &items, &bytes_after, &bytes);
  if (status != Success) return false;
  // Xlib hands 32-bit items over as longs (64 bits on LP64 systems).
  const std::size_t item_bytes = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
  const std::size_t length = items * item_bytes;
  // The limit applies to the length as stored here: with 64-bit longs, ten atoms count as 80
  // bytes, not 40. A missing property has type None.
  const bool fits = actual_type != None && bytes_after == 0 && into.size() + length <= limit_;
  if (fits && bytes != nullptr) into.append(reinterpret_cast<const char*>(bytes), length);
  if (bytes != nullptr) XFree(bytes);
  type = actual_type;
  return fits;
}

SelectionTransfer::Step SelectionTransfer::handle(const XEvent& event) {
  if (event.type == SelectionNotify) {
    const XSelectionEvent& notify = event.xselection;
    if (state_ != State::Waiting || notify.requestor != window_ || notify.selection != selection_) {
      return Step::NotMine;
    }
    if (notify.property == None) return fail();
    std::string bytes;
    Atom type = None;
    if (!read_property(bytes, type)) return fail();
    if (type == incr_) {
      // Deleting the property (done by the read) asks for the first piece.
      state_ = State::Incremental;
      return Step::Pending;
    }
    data_ = std::move(bytes);
    type_ = type;
    state_ = State::Idle;
    return Step::Done;
  }
  if (event.type == PropertyNotify) {
    const XPropertyEvent& change = event.xproperty;
    if (state_ != State::Incremental || change.window != window_ || change.atom != property_) {
      return Step::NotMine;
    }
    // Our own deletes raise this event too; only a new value carries a piece.
    if (change.state != PropertyNewValue) return Step::Pending;
    std::string piece;
    Atom type = None;
    if (!read_property(piece, type)) return fail();
    if (piece.empty()) {
      type_ = type;
      state_ = State::Idle;
      return Step::Done;
    }
    // The read checked this piece alone, as it began with an empty string; the sum is checked
    // here.
    if (data_.size() + piece.size() > limit_) return fail();
    data_ += piece;
    return Step::Pending;
  }
  return Step::NotMine;
}

}  // namespace zelvo::platform
