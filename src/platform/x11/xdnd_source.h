#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/x11/selection_offer.h"
#include "platform/x11/x11_atoms.h"

namespace zelvo::platform {

// The source side of XDND (version 5) for one window: drags a file out as its
// text/uri-list, from the press that is held, as file managers do. It follows the
// pointer (grabbed) from window to window, tells each XDND-aware one it is over,
// drops where the button is released when that window accepts, hands the URI over
// and waits for the target to finish. Released elsewhere, over a window that
// refuses, over our own window, or with Escape, the drag is cancelled. The pointer
// and the keyboard stay ours until the button's release, so that Escape is heard
// wherever the focus is and the release still reaches the window. Never waits: the
// window feeds it its events.
class XdndSource {
 public:
  static constexpr long kVersion = 5;

  XdndSource(Display* display, Window window, const X11Atoms& atoms);

  // Starts a drag of `uri_list` at `time`; false, with nothing started, when no
  // primary button is held or the pointer cannot be grabbed.
  bool start(std::string uri_list, Time time);
  bool active() const { return state_ != State::Idle; }

  // Takes the drag's events. Motion, the button's release and keys are looked at
  // and left to the window too (true only for the protocol's own events). When the
  // drag has ended, `dropped` says whether a target took the file.
  bool handle(const XEvent& event, std::optional<bool>& dropped);
  // Ends a drag whose target stopped answering.
  void check_time(std::optional<bool>& dropped);

 private:
  // Cancelled: by Escape, with the button still held.
  enum class State { Idle, Dragging, Cancelled, DropWaitsForStatus, WaitingForFinish };

  void move_to(int x_root, int y_root, Time time);
  Window target_at(int x_root, int y_root) const;
  long aware_version(Window window) const;
  void send(Window to, Atom type, long l1, long l2, long l3, long l4);
  void send_position();
  void ungrab(Time time);
  void release(Time time, std::optional<bool>& dropped);
  void leave();
  void end(bool dropped_now, std::optional<bool>& dropped);

  Display* display_;
  Window window_;
  const X11Atoms& atoms_;
  SelectionOffer selection_;
  State state_ = State::Idle;
  Window target_ = None;
  long target_version_ = 0;
  bool accepted_ = false;        // the target's last status accepts the drop
  bool status_due_ = false;      // a position was sent and not answered yet
  bool position_waits_ = false;  // the pointer moved meanwhile
  int x_root_ = 0, y_root_ = 0;
  Time time_ = CurrentTime;
  std::chrono::steady_clock::time_point waiting_since_;
};

}  // namespace zelvo::platform
