#pragma once

#include <X11/Xlib.h>

#include <string>
#include <utility>
#include <vector>

namespace zelvo::platform {

// A selection our window owns (ICCCM), with the bytes it gives for each target:
// answers TARGETS and every target offered, refuses the rest, and forgets its
// bytes when another client takes the selection. The bytes are short (a path, a
// URI), so they go in one piece.
class SelectionOffer {
 public:
  SelectionOffer(Display* display, Window window, Atom selection, Atom targets);

  // Takes the selection at `time` with these (target, bytes) pairs; false when
  // the server gave it to someone else.
  bool offer(std::vector<std::pair<Atom, std::string>> data, Time time);
  bool owned() const { return !data_.empty(); }
  // How many requests for one of the offered targets were answered.
  int answered() const { return answered_; }

  // Takes SelectionRequest and SelectionClear events of this selection; true when
  // `event` was one.
  bool handle(const XEvent& event);

 private:
  void answer(const XSelectionRequestEvent& request);

  Display* display_;
  Window window_;
  Atom selection_;
  Atom targets_;
  std::vector<std::pair<Atom, std::string>> data_;
  int answered_ = 0;
};

}  // namespace zelvo::platform
