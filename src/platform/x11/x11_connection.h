#pragma once

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/x11/x11_atoms.h"

namespace zelvo::platform {

// The display connection that the editor windows of this library on one thread
// share, with what they have in common: the atoms, and per screen the GLX
// framebuffer, its colormap and one OpenGL context that draws into every window
// (so that the GL driver sets itself up, and starts its threads, once). Opened
// with the thread's first window and closed when the last one lets it go. Its
// calls but the opening and closing run inside an ErrorTrap of the caller's.
class X11Connection {
 public:
  // The calling thread's connection, opened now when it has none; null when the
  // display cannot be opened.
  static std::shared_ptr<X11Connection> of_this_thread();
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  Display* display() const { return display_; }
  const X11Atoms& atoms() const { return atoms_; }

  struct Gl {
    GLXFBConfig config = nullptr;
    XVisualInfo* visual = nullptr;
    Colormap colormap = None;
    GLXContext context = nullptr;
  };
  // The OpenGL set-up for windows on `screen`, made at its first use; nothing
  // when the server cannot give a 3.3 core context there.
  std::optional<Gl> gl_for(int screen);

  // Each window's events, in the order they came.
  using Inbox = std::deque<XEvent>;
  void route(Window window, Inbox& inbox);
  void unroute(Window window, Inbox& inbox);
  // The structure changes (map, unmap, reparent) of a window of someone else's,
  // such as a host window our window lies in, reach `inbox` too. Windows of one
  // connection share its selection on that window, which stays while any of
  // them watches.
  void watch_structure(Window window, Inbox& inbox);
  void unwatch_structure(Window window, Inbox& inbox);
  // Reads what the server has sent and puts each event into the inboxes of the
  // windows it is for; events of no window of ours are dropped.
  void dispatch();

 private:
  explicit X11Connection(Display* display);
  bool routed(Window window) const;

  Display* display_;
  X11Atoms atoms_{};
  std::vector<std::pair<int, Gl>> gl_by_screen_;
  std::vector<std::pair<Window, Inbox*>> inboxes_;
};

}  // namespace zelvo::platform
