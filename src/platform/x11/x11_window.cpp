// The X11 side of the editor's window: a child window of the host's window on the
// display connection that the thread's windows share, drawn with the connection's
// GLX context, with input, paste and drops.

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "platform/native_window.h"
#include "platform/uri_list.h"
#include "platform/x11/glx_context.h"
#include "platform/x11/selection_offer.h"
#include "platform/x11/x11_clipboard.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_cursors.h"
#include "platform/x11/x11_errors.h"
#include "platform/x11/x11_keys.h"
#include "platform/x11/xdnd_receiver.h"
#include "platform/x11/xdnd_source.h"

namespace zelvo::platform {

using base::PixelSize;

namespace {

constexpr long kEventMask = ExposureMask | StructureNotifyMask | VisibilityChangeMask |
                            PointerMotionMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask |
                            KeyReleaseMask | EnterWindowMask | LeaveWindowMask | FocusChangeMask |
                            PropertyChangeMask;

class X11Window final : public NativeWindow {
 public:
  X11Window() = default;
  ~X11Window() override;
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;

  bool open(std::uintptr_t parent, PixelSize size);

  void poll(std::vector<WindowEvent>& events) override;
  bool make_current() override;
  bool make_current_detached() override;
  void release_current() override;
  void swap_buffers() override;
  void resize(PixelSize size) override;
  PixelSize size() const override { return size_; }
  void set_visible(bool visible) override;
  void set_cursor(PointerShape shape) override;
  bool viewable() const override { return viewable_; }
  bool alive() const override { return alive_; }
  int connection_fd() const override {
    return display_ != nullptr ? ConnectionNumber(display_) : -1;
  }
  void* drop_target_handle() const override { return nullptr; }
  void start_file_drag(const std::filesystem::path& file) override;
  void copy_text(const std::string& text) override;

 private:
  void handle(const XEvent& event, std::vector<WindowEvent>& events);
  void handle_key(XKeyEvent key, bool pressed, std::vector<WindowEvent>& events);
  void handle_button(const XButtonEvent& button, bool pressed, std::vector<WindowEvent>& events);
  void note_modifiers(Modifiers now, std::vector<WindowEvent>& events);
  void note_pointer(int x, int y);
  void note_time(const XEvent& event);
  bool pointer_outside(int x, int y) const;
  void watch_ancestors();
  void update_viewable(std::vector<WindowEvent>& events);
  void let_go(std::vector<WindowEvent>& events);

  std::shared_ptr<X11Connection> connection_;  // first: the parts below use its atoms
  Display* display_ = nullptr;
  int screen_ = 0;
  Window window_ = None;
  X11Connection::Gl gl_;
  X11Connection::Inbox inbox_;
  std::optional<ClipboardReader> clipboard_;
  std::optional<XdndReceiver> xdnd_;
  std::optional<XdndSource> drag_;
  std::optional<SelectionOffer> copied_;  // the CLIPBOARD text we own
  std::vector<WindowEvent> held_back_;    // for the next poll
  Time last_time_ = CurrentTime;          // of the latest input event
  std::optional<X11Cursors> cursors_;
  std::optional<PointerShape> cursor_;  // the shape defined on the window
  PreviousGlContext previous_;
  // From make_current to release_current: GL calls may make requests of their own.
  std::optional<ErrorTrap> drawing_trap_;
  PixelSize size_;
  unsigned long last_resize_serial_ = 0;
  Modifiers modifiers_;
  unsigned int buttons_down_ = 0;
  float pointer_x_ = -1.0f, pointer_y_ = -1.0f;  // where the pointer was last seen
  // Our window's ancestors up to the root's child: a host hides its window by
  // unmapping one of them, and says nothing to us.
  std::vector<Window> ancestors_;
  bool ancestors_stale_ = false;  // reparented: the chain is another
  bool map_state_stale_ = false;  // something was mapped or unmapped
  bool viewable_ = false;
  bool alive_ = false;
};

X11Window::~X11Window() {
  if (connection_ == nullptr) return;
  drawing_trap_.reset();
  const ErrorTrap trap(display_);
  if (glXGetCurrentContext() == gl_.context) glXMakeContextCurrent(display_, None, None, nullptr);
  for (Window ancestor : ancestors_) connection_->unwatch_structure(ancestor, inbox_);
  if (window_ != None) {
    connection_->unroute(window_, inbox_);
    // A window the parent already took with it only raises an error, swallowed here.
    if (alive_) XDestroyWindow(display_, window_);
  }
  // Cursors are the window's own: closing the shared connection no longer frees them.
  cursors_.reset();
}

bool X11Window::open(std::uintptr_t parent, PixelSize size) {
  connection_ = X11Connection::of_this_thread();
  if (connection_ == nullptr) return false;
  display_ = connection_->display();
  const ErrorTrap trap(display_);

  XWindowAttributes parent_attributes{};
  if (parent == 0 ||
      XGetWindowAttributes(display_, static_cast<Window>(parent), &parent_attributes) == 0) {
    return false;
  }
  screen_ = XScreenNumberOfScreen(parent_attributes.screen);

  const std::optional<X11Connection::Gl> gl = connection_->gl_for(screen_);
  if (!gl) return false;
  gl_ = *gl;

  XSetWindowAttributes attributes{};
  attributes.colormap = gl_.colormap;
  attributes.border_pixel = 0;
  attributes.background_pixmap = None;  // no flash of a background before the first frame
  attributes.event_mask = kEventMask;
  size_ = base::window_size(size);
  window_ = XCreateWindow(display_, static_cast<Window>(parent), 0, 0, size_.width, size_.height, 0,
                          gl_.visual->depth, InputOutput, gl_.visual->visual,
                          CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask, &attributes);
  XSync(display_, False);
  if (window_ == None) return false;
  connection_->route(window_, inbox_);
  alive_ = true;

  clipboard_.emplace(display_, window_, connection_->atoms());
  xdnd_.emplace(display_, window_, connection_->atoms());
  xdnd_->announce();
  drag_.emplace(display_, window_, connection_->atoms());
  copied_.emplace(display_, window_, connection_->atoms().clipboard, connection_->atoms().targets);
  cursors_.emplace(display_);

  if (!make_current()) return false;
  disable_vsync(display_, screen_, window_);
  release_current();

  watch_ancestors();
  return true;
}

void X11Window::watch_ancestors() {
  ancestors_stale_ = false;
  // Errors (a window destroyed meanwhile) are swallowed: the chain is walked again
  // when it changes, and the map state is asked for after the walk.
  for (Window ancestor : ancestors_) connection_->unwatch_structure(ancestor, inbox_);
  ancestors_.clear();
  Window current = window_;
  while (true) {
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display_, current, &root, &parent, &children, &count) == 0) break;
    if (children != nullptr) XFree(children);
    if (parent == None || parent == root) break;
    connection_->watch_structure(parent, inbox_);
    ancestors_.push_back(parent);
    current = parent;
  }
  map_state_stale_ = true;
}

// One round trip, only after something was mapped, unmapped or reparented.
void X11Window::update_viewable(std::vector<WindowEvent>& events) {
  if (ancestors_stale_) watch_ancestors();
  map_state_stale_ = false;
  XWindowAttributes attributes{};
  const bool now = alive_ && XGetWindowAttributes(display_, window_, &attributes) != 0 &&
                   attributes.map_state == IsViewable;
  if (viewable_ && !now) let_go(events);
  viewable_ = now;
}

// The server ends a grab whose window stops being viewable, and sends the release
// elsewhere: the toolkit hears of it here.
void X11Window::let_go(std::vector<WindowEvent>& events) {
  for (int button = 0; button < 3; ++button) {
    if ((buttons_down_ & (1u << button)) == 0) continue;
    events.emplace_back(window_event::ButtonChanged{button, false, pointer_x_, pointer_y_});
  }
  buttons_down_ = 0;
  events.emplace_back(window_event::PointerLeft{});
  events.emplace_back(window_event::FocusLost{});
}

void X11Window::poll(std::vector<WindowEvent>& events) {
  if (connection_ == nullptr) return;
  const ErrorTrap trap(display_);
  // Takes the events of the thread's other windows along, into their inboxes.
  connection_->dispatch();
  events.insert(events.end(), held_back_.begin(), held_back_.end());
  held_back_.clear();
  while (!inbox_.empty()) {
    const XEvent event = inbox_.front();
    inbox_.pop_front();
    handle(event, events);
  }
  std::optional<bool> dropped;
  drag_->check_time(dropped);
  if (dropped) events.emplace_back(window_event::FileDragEnded{*dropped});
  if (map_state_stale_) update_viewable(events);
}

void X11Window::start_file_drag(const std::filesystem::path& file) {
  const ErrorTrap trap(display_);
  if (!alive_ || !drag_->start(file_uri(file) + "\r\n", last_time_)) {
    held_back_.emplace_back(window_event::FileDragEnded{false});
  }
}

void X11Window::copy_text(const std::string& text) {
  if (!alive_) return;
  const ErrorTrap trap(display_);
  const X11Atoms& atoms = connection_->atoms();
  std::vector<std::pair<Atom, std::string>> offered = {{atoms.utf8_string, text},
                                                       {atoms.text_plain_utf8, text}};
  // Latin-1 takes the text as it is when it is ASCII.
  if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; })) {
    offered.emplace_back(XA_STRING, text);
  }
  copied_->offer(std::move(offered), last_time_);
}

void X11Window::note_pointer(int x, int y) {
  pointer_x_ = static_cast<float>(x);
  pointer_y_ = static_cast<float>(y);
}

void X11Window::note_time(const XEvent& event) {
  switch (event.type) {
    case MotionNotify:
      last_time_ = event.xmotion.time;
      break;
    case ButtonPress:
    case ButtonRelease:
      last_time_ = event.xbutton.time;
      break;
    case KeyPress:
    case KeyRelease:
      last_time_ = event.xkey.time;
      break;
    default:
      break;
  }
}

bool X11Window::pointer_outside(int x, int y) const {
  // For a width of 800, x = 799 is inside and 800 is outside.
  return x < 0 || y < 0 || x >= static_cast<int>(size_.width) ||
         y >= static_cast<int>(size_.height);
}

// Key, button and motion events all report the modifiers through here; only a real change becomes
// an event.
void X11Window::note_modifiers(Modifiers now, std::vector<WindowEvent>& events) {
  if (now == modifiers_) return;
  modifiers_ = now;
  events.emplace_back(window_event::ModifiersChanged{now});
}

void X11Window::handle(const XEvent& event, std::vector<WindowEvent>& events) {
  note_time(event);
  if (copied_->handle(event)) return;
  std::optional<bool> drag_ended;
  const bool drag_event = drag_->handle(event, drag_ended);
  if (drag_ended) events.emplace_back(window_event::FileDragEnded{*drag_ended});
  if (drag_event) return;
  std::optional<std::string> pasted;
  if (clipboard_ && clipboard_->handle(event, pasted)) {
    if (pasted) events.emplace_back(window_event::TextPasted{std::move(*pasted)});
    return;
  }
  std::optional<std::optional<std::filesystem::path>> dropped;
  if (xdnd_ && xdnd_->handle(event, dropped)) {
    if (dropped) events.emplace_back(window_event::FileDropped{std::move(*dropped)});
    return;
  }
  switch (event.type) {
    case MotionNotify: {
      // Only the newest of a run of motions matters.
      if (!inbox_.empty() && inbox_.front().type == MotionNotify) return;
      note_modifiers(modifiers_of(event.xmotion.state), events);
      note_pointer(event.xmotion.x, event.xmotion.y);
      events.emplace_back(window_event::PointerMoved{static_cast<float>(event.xmotion.x),
                                                     static_cast<float>(event.xmotion.y)});
      break;
    }
    case EnterNotify:
      note_pointer(event.xcrossing.x, event.xcrossing.y);
      events.emplace_back(window_event::PointerMoved{static_cast<float>(event.xcrossing.x),
                                                     static_cast<float>(event.xcrossing.y)});
      break;
    case LeaveNotify:
      // While a button is held the pointer is still ours (a drag goes on outside).
      if (buttons_down_ == 0) events.emplace_back(window_event::PointerLeft{});
      break;
    case ButtonPress:
    case ButtonRelease:
      handle_button(event.xbutton, event.type == ButtonPress, events);
      break;
    case KeyPress:
    case KeyRelease:
      handle_key(event.xkey, event.type == KeyPress, events);
      break;
    case FocusOut:
      if (event.xfocus.detail != NotifyInferior) events.emplace_back(window_event::FocusLost{});
      break;
    case ConfigureNotify:
      // Sizes from before our latest resize are history; the rest (ours, or one a
      // host made itself) is the size now.
      if (event.xconfigure.window == window_ && event.xconfigure.serial >= last_resize_serial_) {
        const auto width = static_cast<std::uint32_t>(event.xconfigure.width);
        const PixelSize now =
            base::window_size({width, static_cast<std::uint32_t>(event.xconfigure.height)});
        if (now != size_) {
          size_ = now;
          events.emplace_back(window_event::Resized{now});
        }
      }
      break;
    case Expose:
      // The last of a run says it for all of them.
      if (event.xexpose.window == window_ && event.xexpose.count == 0) {
        events.emplace_back(window_event::Exposed{});
      }
      break;
    case MapNotify:
    case UnmapNotify:
    case VisibilityNotify:
      // Ours or an ancestor's.
      map_state_stale_ = true;
      break;
    case ReparentNotify:
      ancestors_stale_ = map_state_stale_ = true;
      break;
    case DestroyNotify:
      if (event.xdestroywindow.window == window_) {
        alive_ = false;
        events.emplace_back(window_event::Destroyed{});
      }
      break;
    default:
      break;
  }
}

void X11Window::handle_button(const XButtonEvent& button, bool pressed,
                              std::vector<WindowEvent>& events) {
  note_modifiers(modifiers_of(button.state), events);
  note_pointer(button.x, button.y);
  const auto x = static_cast<float>(button.x);
  const auto y = static_cast<float>(button.y);
  int toolkit_button = -1;
  switch (button.button) {
    case Button1:
      toolkit_button = 0;
      break;
    case Button2:
      toolkit_button = 2;
      break;
    case Button3:
      toolkit_button = 1;
      break;
    // Wheel clicks come as presses (and releases, which say nothing more).
    case Button4:
      if (pressed) events.emplace_back(window_event::WheelTurned{1.0f, 0.0f});
      return;
    case Button5:
      if (pressed) events.emplace_back(window_event::WheelTurned{-1.0f, 0.0f});
      return;
    case 6:
      if (pressed) events.emplace_back(window_event::WheelTurned{0.0f, 1.0f});
      return;
    case 7:
      if (pressed) events.emplace_back(window_event::WheelTurned{0.0f, -1.0f});
      return;
    default:
      return;
  }
  const unsigned int bit = 1u << toolkit_button;
  if (pressed) {
    buttons_down_ |= bit;
    // Keys (the paste shortcut, text) come to the window the user clicked last.
    XSetInputFocus(display_, window_, RevertToParent, button.time);
  } else {
    buttons_down_ &= ~bit;
  }
  events.emplace_back(window_event::ButtonChanged{toolkit_button, pressed, x, y});
  if (!pressed && buttons_down_ == 0 && pointer_outside(button.x, button.y)) {
    events.emplace_back(window_event::PointerLeft{});
  }
}

// Turns one key event into up to three: a modifier change, a key change and, on a press, a
// character. The key is a copy because XLookupString wants a pointer it may write through.
void X11Window::handle_key(XKeyEvent key, bool pressed, std::vector<WindowEvent>& events) {
  KeySym symbol = NoSymbol;
  char ignored[16];
  // Only the symbol is used; the characters come from character_of, not from this buffer.
  XLookupString(&key, ignored, sizeof ignored, &symbol, nullptr);
  const Modifiers held = modifiers_after(key.state, symbol, pressed);
  note_modifiers(held, events);
  const Key toolkit_key = key_of(symbol);
  if (toolkit_key != Key::Other) {
    events.emplace_back(window_event::KeyChanged{toolkit_key, pressed, held});
  }
  if (!pressed) return;
  // Ctrl+V without Alt, or Shift+Insert without Ctrl. This only sends the request; the text comes
  // in a later poll() as TextPasted.
  const bool paste = (held.ctrl && !held.alt && (symbol == XK_v || symbol == XK_V)) ||
                     (held.shift && !held.ctrl && (symbol == XK_Insert || symbol == XK_KP_Insert));
  if (paste) clipboard_->request(key.time);
  // A shortcut must not type its letter as well: Ctrl+C reports Key::C but no character.
  if (held.ctrl || held.alt) return;
  const char32_t character = character_of(symbol);
  if (character >= 0x20 && character != 0x7f)
    events.emplace_back(window_event::CharacterTyped{character});
}

bool X11Window::make_current() {
  drawing_trap_.emplace(display_);
  previous_.save();
  if (alive_ && glXMakeContextCurrent(display_, window_, window_, gl_.context)) return true;
  previous_.restore(display_);
  drawing_trap_.reset();
  return false;
}

bool X11Window::make_current_detached() {
  drawing_trap_.emplace(display_);
  previous_.save();
  // GL 3.0 and later contexts may be current without a drawable (GLX_ARB_create_context).
  if (glXMakeContextCurrent(display_, None, None, gl_.context)) return true;
  if (alive_ && glXMakeContextCurrent(display_, window_, window_, gl_.context)) return true;
  // GL calls made now must reach nobody's objects, not the previous context's.
  glXMakeContextCurrent(display_, None, None, nullptr);
  return false;
}

void X11Window::release_current() {
  previous_.restore(display_);
  drawing_trap_.reset();
}

void X11Window::swap_buffers() {
  if (!alive_) return;
  const ErrorTrap trap(display_);
  glXSwapBuffers(display_, window_);
}

void X11Window::resize(PixelSize size) {
  size_ = base::window_size(size);
  if (!alive_) return;
  const ErrorTrap trap(display_);
  last_resize_serial_ = NextRequest(display_);
  XResizeWindow(display_, window_, size_.width, size_.height);
}

void X11Window::set_cursor(PointerShape shape) {
  if (!alive_ || cursor_ == shape) return;
  cursor_ = shape;
  const ErrorTrap trap(display_);
  XDefineCursor(display_, window_, cursors_->get(shape));
}

void X11Window::set_visible(bool visible) {
  if (!alive_) return;
  const ErrorTrap trap(display_);
  if (visible) {
    XMapWindow(display_, window_);
  } else {
    XUnmapWindow(display_, window_);
  }
  map_state_stale_ = true;
}

}  // namespace

// Null when any step of open() fails; the unique_ptr then destroys the half-built window, which
// closes its connection.
std::unique_ptr<NativeWindow> open_native_window(std::uintptr_t parent, PixelSize size) {
  auto window = std::make_unique<X11Window>();
  if (!window->open(parent, size)) return nullptr;
  return window;
}

}  // namespace zelvo::platform
