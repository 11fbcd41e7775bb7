#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <string>

namespace zelvo::platform {

// One conversion of a selection into a property of our window, answered by the
// selection's owner through events (ICCCM), also in INCR pieces. Never waits: the
// caller feeds it its window's events.
class SelectionTransfer {
 public:
  enum class Step { NotMine, Pending, Done, Failed };

  SelectionTransfer(Display* display, Window window, Atom property, Atom incr, std::size_t limit);

  // Asks the owner of `selection` for `target`; any transfer in flight is dropped.
  void start(Atom selection, Atom target, Time time);
  bool active() const { return state_ != State::Idle; }
  Atom target() const { return target_; }

  // Takes SelectionNotify and PropertyNotify events that belong to this transfer.
  // On Done, `data()` and `type()` hold what the owner sent (items of format 32,
  // such as atoms, as Xlib gives them: one long each).
  Step handle(const XEvent& event);
  const std::string& data() const { return data_; }
  Atom type() const { return type_; }

 private:
  enum class State { Idle, Waiting, Incremental };
  // Reads and deletes the property; false when it is missing or over the limit.
  bool read_property(std::string& into, Atom& type);
  Step fail();

  Display* display_;
  Window window_;
  Atom property_;
  Atom incr_;
  std::size_t limit_;
  State state_ = State::Idle;
  Atom selection_ = None;
  Atom target_ = None;
  Atom type_ = None;
  std::string data_;
};

}  // namespace zelvo::platform
