#include "platform/x11/xdnd_source.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>

#include "platform/x11/xdnd_message.h"

namespace zelvo::platform {
namespace {

// How long a target may take to answer the drop before the drag is given up.
constexpr std::chrono::seconds kTargetPatience{5};
constexpr unsigned int kPointerEvents = ButtonReleaseMask | PointerMotionMask;

}  // namespace

XdndSource::XdndSource(Display* display, Window window, const X11Atoms& atoms)
    : display_(display),
      window_(window),
      atoms_(atoms),
      selection_(display, window, atoms.xdnd_selection, atoms.targets) {}

bool XdndSource::start(std::string uri_list, Time time) {
  // A cancelled drag whose release went astray (a grab the server ended) is over.
  if (state_ != State::Idle && state_ != State::Cancelled) return false;
  Window root = None, child = None;
  int x_root = 0, y_root = 0, x = 0, y = 0;
  unsigned int buttons = 0;
  if (!XQueryPointer(display_, window_, &root, &child, &x_root, &y_root, &x, &y, &buttons) ||
      (buttons & Button1Mask) == 0) {
    return false;
  }
  if (!selection_.offer({{atoms_.uri_list, std::move(uri_list)}}, time)) return false;
  if (XGrabPointer(display_, window_, False, kPointerEvents, GrabModeAsync, GrabModeAsync, None,
                   None, time) != GrabSuccess) {
    return false;
  }
  // Without the keyboard the drag still works; only Escape may not reach it.
  XGrabKeyboard(display_, window_, False, GrabModeAsync, GrabModeAsync, time);
  state_ = State::Dragging;
  time_ = time;
  target_ = None;
  move_to(x_root, y_root, time);
  return true;
}

long XdndSource::aware_version(Window window) const {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, bytes_after = 0;
  unsigned char* data = nullptr;
  long version = 0;
  if (XGetWindowProperty(display_, window, atoms_.xdnd_aware, 0, 1, False, XA_ATOM, &type, &format,
                         &count, &bytes_after, &data) == Success &&
      type == XA_ATOM && format == 32 && count == 1 && data != nullptr) {
    version = *reinterpret_cast<const long*>(data);
  }
  if (data != nullptr) XFree(data);
  return version;
}

// The topmost XDND-aware window under the pointer, or none when there is none or
// the pointer is over our own window (which may lie in an aware window of its host).
Window XdndSource::target_at(int x_root, int y_root) const {
  const Window root = DefaultRootWindow(display_);
  Window aware = None;
  Window current = root;
  while (true) {
    Window child = None;
    int x = 0, y = 0;
    if (!XTranslateCoordinates(display_, root, current, x_root, y_root, &x, &y, &child) ||
        child == None) {
      break;
    }
    if (child == window_) return None;
    if (aware == None && aware_version(child) >= 3) aware = child;
    current = child;
  }
  return aware;
}

void XdndSource::send(Window to, Atom type, long l1, long l2, long l3, long l4) {
  send_xdnd_message(display_, window_, to, type, l1, l2, l3, l4);
}

void XdndSource::send_position() {
  const long at = (static_cast<long>(x_root_) << 16) | (y_root_ & 0xFFFF);
  send(target_, atoms_.xdnd_position, 0, at, static_cast<long>(time_),
       static_cast<long>(atoms_.xdnd_action_copy));
  status_due_ = true;
  position_waits_ = false;
}

void XdndSource::leave() {
  if (target_ != None) send(target_, atoms_.xdnd_leave, 0, 0, 0, 0);
  target_ = None;
  accepted_ = false;
  status_due_ = false;
  position_waits_ = false;
}

void XdndSource::move_to(int x_root, int y_root, Time time) {
  x_root_ = x_root;
  y_root_ = y_root;
  time_ = time;
  const Window now = target_at(x_root, y_root);
  if (now != target_) {
    leave();
    target_ = now;
    if (target_ == None) return;
    target_version_ = std::min(kVersion, aware_version(target_));
    send(target_, atoms_.xdnd_enter, target_version_ << 24, static_cast<long>(atoms_.uri_list),
         None, None);
  }
  if (target_ == None) return;
  // One position at a time: the next waits for the target's status.
  if (status_due_) {
    position_waits_ = true;
  } else {
    send_position();
  }
}

void XdndSource::ungrab(Time time) {
  XUngrabKeyboard(display_, time);
  XUngrabPointer(display_, time);
  XFlush(display_);
}

void XdndSource::release(Time time, std::optional<bool>& dropped) {
  ungrab(time);
  time_ = time;
  if (target_ == None) {
    end(false, dropped);
  } else if (status_due_) {
    // The target has not said yet whether it takes the drop here.
    state_ = State::DropWaitsForStatus;
    waiting_since_ = std::chrono::steady_clock::now();
  } else if (accepted_) {
    send(target_, atoms_.xdnd_drop, 0, static_cast<long>(time), 0, 0);
    state_ = State::WaitingForFinish;
    waiting_since_ = std::chrono::steady_clock::now();
  } else {
    leave();
    end(false, dropped);
  }
}

void XdndSource::end(bool dropped_now, std::optional<bool>& dropped) {
  if (state_ == State::Dragging) ungrab(time_);
  state_ = State::Idle;
  target_ = None;
  accepted_ = false;
  status_due_ = false;
  position_waits_ = false;
  dropped = dropped_now;
}

void XdndSource::check_time(std::optional<bool>& dropped) {
  if (state_ != State::DropWaitsForStatus && state_ != State::WaitingForFinish) return;
  if (std::chrono::steady_clock::now() - waiting_since_ < kTargetPatience) return;
  // A target that read the file and never said so has most likely taken it.
  const bool taken = state_ == State::WaitingForFinish && selection_.answered() > 0;
  if (!taken) leave();
  end(taken, dropped);
}

bool XdndSource::handle(const XEvent& event, std::optional<bool>& dropped) {
  if (selection_.handle(event)) return true;
  if (state_ == State::Idle) return false;
  switch (event.type) {
    case MotionNotify:
      if (state_ == State::Dragging) {
        move_to(event.xmotion.x_root, event.xmotion.y_root, event.xmotion.time);
      }
      return false;
    case ButtonRelease:
      if (event.xbutton.button != Button1) return false;
      if (state_ == State::Dragging) release(event.xbutton.time, dropped);
      if (state_ == State::Cancelled) {
        ungrab(event.xbutton.time);
        state_ = State::Idle;
      }
      return false;
    case KeyPress:
      if (state_ == State::Dragging &&
          XLookupKeysym(const_cast<XKeyEvent*>(&event.xkey), 0) == XK_Escape) {
        // Over for the window now; the grabs wait for the release.
        leave();
        state_ = State::Cancelled;
        dropped = false;
      }
      return false;
    case ClientMessage:
      break;
    default:
      return false;
  }
  const XClientMessageEvent& message = event.xclient;
  if (message.format != 32 || static_cast<Window>(message.data.l[0]) != target_ ||
      target_ == None) {
    return message.message_type == atoms_.xdnd_status ||
           message.message_type == atoms_.xdnd_finished;
  }
  if (message.message_type == atoms_.xdnd_status) {
    status_due_ = false;
    accepted_ = (message.data.l[1] & 1) != 0;
    if (state_ == State::Dragging && position_waits_) send_position();
    if (state_ == State::DropWaitsForStatus) {
      state_ = State::Dragging;  // as if released now
      release(time_, dropped);
    }
    return true;
  }
  if (message.message_type == atoms_.xdnd_finished) {
    // Version 5 says whether the target took it; older ones finish only what they took.
    const bool taken = target_version_ < 5 || (message.data.l[1] & 1) != 0;
    end(taken, dropped);
    return true;
  }
  return false;
}

}  // namespace zelvo::platform
