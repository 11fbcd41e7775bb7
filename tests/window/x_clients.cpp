/*
 * Plays the other programs an editor window deals with over X: one that owns the clipboard and one
 * that drags data onto the window. Each has its own connection and an unmapped window, and claims
 * its selection when constructed. After that it reacts only inside serve(), which handles the
 * events already there and returns, so a test has to call it repeatedly while the window under
 * test waits for an answer. A drag goes through enter(), which sets the target, before drop().
 * Both answer selection requests the same way: data into the requestor's property first, then the
 * notice.
 */
#include "window/x_clients.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <stdexcept>

namespace zelvo::test {
namespace {

Display* open_display() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) throw std::runtime_error("no X display");
  return display;
}

// Never mapped: it only serves as an address for events and as the owner of a selection. It is 1 x
// 1 because X refuses a window of size zero.
Window hidden_window(Display* display) {
  return XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
}

// Answers a selection request: the data is in `property` of the requestor, or
// there is none (None).
void notify_requestor(Display* display, const XSelectionRequestEvent& request, Atom property) {
  XEvent reply{};
  XSelectionEvent& notify = reply.xselection;
  notify.type = SelectionNotify;
  notify.requestor = request.requestor;
  // Selection, target and time are copied from the request so that the requestor can match the
  // answer to its question.
  notify.selection = request.selection;
  notify.target = request.target;
  notify.time = request.time;
  notify.property = property;
  // With an empty mask the event goes to the client that created the window, whatever events that
  // client selected.
  XSendEvent(display, request.requestor, False, NoEventMask, &reply);
  XFlush(display);
}

}  // namespace

ClipboardOwner::ClipboardOwner(std::string bytes, Offer offer)
    : display_(open_display()),
      window_(hidden_window(display_)),
      clipboard_(XInternAtom(display_, "CLIPBOARD", False)),
      utf8_(XInternAtom(display_, "UTF8_STRING", False)),
      incr_(XInternAtom(display_, "INCR", False)),
      targets_(XInternAtom(display_, "TARGETS", False)),
      gnome_files_(XInternAtom(display_, "x-special/gnome-copied-files", False)),
      bytes_(std::move(bytes)),
      offer_(offer) {
  XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
  XSync(display_, False);
  // Setting the owner reports no failure, so the server is asked who owns the clipboard now.
  if (XGetSelectionOwner(display_, clipboard_) != window_) throw std::runtime_error("no clipboard");
}

// Closing the connection also destroys the window, and with it the ownership of the clipboard.
ClipboardOwner::~ClipboardOwner() { XCloseDisplay(display_); }

void ClipboardOwner::serve() {
  // XPending does not wait, so this returns as soon as no event is left.
  while (XPending(display_) > 0) {
    XEvent event{};
    XNextEvent(display_, &event);
    if (event.type == SelectionRequest) {
      answer(event.xselectionrequest);
    } else if (event.type == PropertyNotify && event.xproperty.window == incr_requestor_ &&
               event.xproperty.atom == incr_property_ && event.xproperty.state == PropertyDelete) {
      send_piece();
    }
  }
}

void ClipboardOwner::answer(const XSelectionRequestEvent& request) {
  ++requests_;
  // Reset by each request, even one for TARGETS, so it tells about the latest request only.
  delivered_ = false;
  if (char* name = XGetAtomName(display_, request.target)) {
    targets_asked_.emplace_back(name);
    XFree(name);
  }
  Atom answered = request.property;
  const bool utf8 = request.target == utf8_ && offer_.utf8;
  const bool latin1 = request.target == XA_STRING && offer_.latin1;
  if (request.target == targets_) {
    // Format 32 data is handed to Xlib as an array of longs, which is what Atom is, so the vector
    // can be passed as it stands.
    std::vector<Atom> offered = {targets_};
    if (offer_.utf8) offered.push_back(utf8_);
    if (offer_.latin1) offered.push_back(XA_STRING);
    if (offer_.gnome_files != nullptr) offered.push_back(gnome_files_);
    XChangeProperty(display_, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(offered.data()),
                    static_cast<int>(offered.size()));
  } else if (request.target == gnome_files_ && offer_.gnome_files != nullptr) {
    const std::string files = offer_.gnome_files;
    XChangeProperty(display_, request.requestor, request.property, gnome_files_, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(files.data()),
                    static_cast<int>(files.size()));
    delivered_ = true;
  } else if ((utf8 || latin1) && bytes_.size() <= kPiece) {
    XChangeProperty(display_, request.requestor, request.property, request.target, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(bytes_.data()),
                    static_cast<int>(bytes_.size()));
    delivered_ = true;
  } else if (utf8 || latin1) {
    // Piece by piece: each deletion of the property by the requestor asks for the next.
    incr_requestor_ = request.requestor;
    incr_property_ = request.property;
    incr_type_ = request.target;
    incr_sent_ = 0;
    incr_done_ = false;
    // Deletions happen on another client's window and are reported only if selected. This has to
    // come before the requestor is notified, or its first deletion could be missed and the
    // transfer would hang.
    XSelectInput(display_, request.requestor, PropertyChangeMask);
    // Announces the total size under the INCR type instead of data; it is a long because Xlib
    // reads format 32 that way.
    const long length = static_cast<long>(bytes_.size());
    XChangeProperty(display_, request.requestor, request.property, incr_, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&length), 1);
  } else {
    // Nothing was written, and None in the notice tells the requestor so.
    answered = None;
  }
  // Comes last because the requestor may read the property as soon as it is notified.
  notify_requestor(display_, request, answered);
}

// With 2 * kPiece + 1 bytes, the calls send kPiece, kPiece, 1 and then 0 bytes. The empty piece is
// what tells the requestor that the data is complete, so delivered_ waits for it. Deleting that
// last piece causes one more call, which incr_done_ stops.
void ClipboardOwner::send_piece() {
  if (incr_done_) return;
  const std::size_t length = std::min(kPiece, bytes_.size() - incr_sent_);
  XChangeProperty(display_, incr_requestor_, incr_property_, incr_type_, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(bytes_.data() + incr_sent_),
                  static_cast<int>(length));
  incr_sent_ += length;
  if (length == 0) {
    incr_done_ = true;
    delivered_ = true;
  }
  XFlush(display_);
}

XdndSource::XdndSource(const std::vector<std::string>& types, std::string data)
    : display_(open_display()),
      window_(hidden_window(display_)),
      data_(std::move(data)),
      enter_(XInternAtom(display_, "XdndEnter", False)),
      position_(XInternAtom(display_, "XdndPosition", False)),
      status_(XInternAtom(display_, "XdndStatus", False)),
      drop_(XInternAtom(display_, "XdndDrop", False)),
      finished_(XInternAtom(display_, "XdndFinished", False)),
      selection_(XInternAtom(display_, "XdndSelection", False)),
      type_list_(XInternAtom(display_, "XdndTypeList", False)),
      copy_(XInternAtom(display_, "XdndActionCopy", False)) {
  for (const std::string& type : types)
    types_.push_back(XInternAtom(display_, type.c_str(), False));
  // The full list stays on the source's own window, where a target looks when the enter message
  // cannot hold all the types.
  XChangeProperty(display_, window_, type_list_, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(types_.data()),
                  static_cast<int>(types_.size()));
  XSetSelectionOwner(display_, selection_, window_, CurrentTime);
  XSync(display_, False);
}

XdndSource::~XdndSource() { XCloseDisplay(display_); }

// The first value is the source window, so the target knows whom to answer; the other four depend
// on the message. target_ must have been set by enter().
void XdndSource::send(Atom type, long l1, long l2, long l3, long l4) {
  XEvent event{};
  XClientMessageEvent& message = event.xclient;
  message.type = ClientMessage;
  message.window = target_;
  message.message_type = type;
  message.format = 32;
  message.data.l[0] = static_cast<long>(window_);
  message.data.l[1] = l1;
  message.data.l[2] = l2;
  message.data.l[3] = l3;
  message.data.l[4] = l4;
  XSendEvent(display_, target_, False, NoEventMask, &event);
  XFlush(display_);
}

void XdndSource::enter(Window target, int x, int y) {
  target_ = target;
  // The message has room for three types; unused places stay 0.
  const bool listed = types_.size() > 3;
  long shown[3] = {0, 0, 0};
  for (std::size_t i = 0; i < 3 && i < types_.size(); ++i) shown[i] = static_cast<long>(types_[i]);
  // The top byte is the protocol version, 5, and bit 0 says that the type list must be read: four
  // types give 83886081, three give 83886080.
  send(enter_, (5L << 24) | (listed ? 1 : 0), shown[0], shown[1], shown[2]);
  // x and y share one value: (100, 50) becomes 6553650. y must lie within 0 to 65535, or it would
  // spill into x. The position goes out without waiting for a reply, which serve() picks up later.
  send(position_, 0, (static_cast<long>(x) << 16) | y, CurrentTime, static_cast<long>(copy_));
}

// Does not look at status_accepts, so a test can drop whatever the target answered.
void XdndSource::drop() { send(drop_, 0, CurrentTime, 0, 0); }

void XdndSource::serve() {
  while (XPending(display_) > 0) {
    XEvent event{};
    XNextEvent(display_, &event);
    if (event.type == ClientMessage && event.xclient.message_type == status_) {
      status_accepts = (event.xclient.data.l[1] & 1) != 0;
      status_action = event.xclient.data.l[4];
    } else if (event.type == ClientMessage && event.xclient.message_type == finished_) {
      finished_accepted = (event.xclient.data.l[1] & 1) != 0;
      finished_action = event.xclient.data.l[2];
    } else if (event.type == SelectionRequest) {
      // Counts refused requests too.
      ++data_requests;
      const XSelectionRequestEvent& request = event.xselectionrequest;
      const bool offered = std::find(types_.begin(), types_.end(), request.target) != types_.end();
      if (offered) {
        XChangeProperty(display_, request.requestor, request.property, request.target, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(data_.data()),
                        static_cast<int>(data_.size()));
      }
      notify_requestor(display_, request, offered ? request.property : None);
    }
  }
}

// Gives 0 if the property is absent, empty or not of type ATOM.
long xdnd_version_of(Display* display, Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  long version = 0;
  const Atom aware = XInternAtom(display, "XdndAware", False);
  if (XGetWindowProperty(display, window, aware, 0, 1, False, XA_ATOM, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr && count == 1) {
    // Xlib returns a format 32 item as a whole unsigned long, even where that has 64 bits.
    version = static_cast<long>(*reinterpret_cast<const unsigned long*>(data));
  }
  // Outside the check above, since Xlib can return a buffer even when it holds no item.
  if (data != nullptr) XFree(data);
  return version;
}

}  // namespace zelvo::test
