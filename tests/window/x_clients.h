#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

namespace zelvo::test {

// A clipboard owner of the test's own (ICCCM): owns CLIPBOARD with some bytes and
// answers requests for UTF8_STRING and STRING, as far as it offers them, in INCR
// pieces when the bytes are longer than one piece; as a file manager, it also
// offers a list of files as x-special/gnome-copied-files.
class ClipboardOwner {
 public:
  struct Offer {
    bool utf8 = true;
    bool latin1 = true;
    const char* gnome_files = nullptr;  // "copy\nfile:///..." when offered
  };
  static constexpr std::size_t kPiece = 64 * 1024;

  ClipboardOwner(std::string bytes, Offer offer);
  ~ClipboardOwner();
  ClipboardOwner(const ClipboardOwner&) = delete;
  ClipboardOwner& operator=(const ClipboardOwner&) = delete;

  // Answers what has come in; never waits.
  void serve();
  int requests() const { return requests_; }
  // The targets asked for, in order.
  const std::vector<std::string>& targets_asked() const { return targets_asked_; }
  // The last answer was handed over completely (the last INCR piece too).
  bool delivered() const { return delivered_; }

 private:
  void answer(const XSelectionRequestEvent& request);
  void send_piece();

  Display* display_;
  Window window_;
  Atom clipboard_, utf8_, incr_, targets_, gnome_files_;
  std::vector<std::string> targets_asked_;
  std::string bytes_;
  Offer offer_;
  int requests_ = 0;
  bool delivered_ = false;
  // An INCR transfer in flight.
  Window incr_requestor_ = None;
  Atom incr_property_ = None;
  Atom incr_type_ = None;
  std::size_t incr_sent_ = 0;
  bool incr_done_ = false;
};

// The source side of XDND (version 5), as a file manager plays it: enters the
// target with a list of types, moves over it, drops, hands the data over and
// waits for the target to finish.
class XdndSource {
 public:
  XdndSource(const std::vector<std::string>& types, std::string data);
  ~XdndSource();
  XdndSource(const XdndSource&) = delete;
  XdndSource& operator=(const XdndSource&) = delete;

  // XdndEnter and an XdndPosition at the root position (x, y).
  void enter(Window target, int x, int y);
  void drop();
  void serve();

  std::optional<bool> status_accepts;
  long status_action = 0;
  std::optional<bool> finished_accepted;
  long finished_action = 0;
  int data_requests = 0;
  Atom copy_action() const { return copy_; }

 private:
  void send(Atom type, long l1, long l2, long l3, long l4);

  Display* display_;
  Window window_;
  Window target_ = None;
  std::vector<Atom> types_;
  std::string data_;
  Atom enter_, position_, status_, drop_, finished_, selection_, type_list_, copy_;
};

// The XdndAware version a window announces, or 0.
long xdnd_version_of(Display* display, Window window);

}  // namespace zelvo::test
