/*
 * Keeps one display connection per thread in a registry, and shares its GL set-up and its events
 * among windows. A window gets the connection, registers an inbox under its window id and has the
 * dispatch loop sort incoming events into the inboxes. Inboxes are held by plain pointer, so each
 * must be unrouted before it is destroyed.
 */
#include "platform/x11/x11_connection.h"

#include <X11/XKBlib.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include "platform/x11/glx_context.h"
#include "platform/x11/x11_errors.h"

namespace zelvo::platform {
namespace {

// The pointer is weak so that the registry does not keep a connection open after its last window.
struct ThreadConnection {
  std::thread::id thread;
  std::weak_ptr<X11Connection> connection;
};

std::mutex registry_mutex;
std::vector<ThreadConnection> registry;

// A window whose editor is not ticked for a long time keeps only its newest events.
constexpr std::size_t kMostQueuedEvents = 1024;

}  // namespace

std::shared_ptr<X11Connection> X11Connection::of_this_thread() {
  const std::lock_guard lock(registry_mutex);
  std::erase_if(registry, [](const ThreadConnection& c) { return c.connection.expired(); });
  const std::thread::id thread = std::this_thread::get_id();
  for (const ThreadConnection& c : registry) {
    if (c.thread != thread) continue;
    if (std::shared_ptr<X11Connection> open = c.connection.lock()) return open;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  // The constructor is private, which rules out make_shared.
  std::shared_ptr<X11Connection> connection(new X11Connection(display));
  registry.push_back({thread, connection});
  return connection;
}

X11Connection::X11Connection(Display* display) : display_(display) {
  const ErrorTrap trap(display_);
  atoms_ = X11Atoms::intern(display_);
  // Held keys repeat as presses alone, not as release and press pairs; this
  // setting is the connection's own.
  XkbSetDetectableAutoRepeat(display_, True, nullptr);
}

X11Connection::~X11Connection() {
  // Covers the whole teardown: GL contexts, colormaps and visuals go first, as freeing them needs
  // the open display, which is closed last.
  ErrorTrap trap(display_);
  for (const auto& [screen, gl] : gl_by_screen_) {
    // A context that is still current would outlive its destruction until it is released.
    if (glXGetCurrentContext() == gl.context) glXMakeContextCurrent(display_, None, None, nullptr);
    glXDestroyContext(display_, gl.context);
    XFreeColormap(display_, gl.colormap);
    XFree(gl.visual);
  }
  trap.close_display();
}

// Only a success is remembered, so a screen that failed is tried again at the next call. The
// handles in the returned copy still belong to the connection.
std::optional<X11Connection::Gl> X11Connection::gl_for(int screen) {
  for (const auto& [known, gl] : gl_by_screen_) {
    if (known == screen) return gl;
  }
  const GlxFramebuffer framebuffer = choose_framebuffer(display_, screen);
  if (framebuffer.config == nullptr) return std::nullopt;
  Gl gl{framebuffer.config, framebuffer.visual, None,
        create_core_context(display_, screen, framebuffer.config)};
  if (gl.context == nullptr) {
    XFree(framebuffer.visual);
    return std::nullopt;
  }
  gl.colormap =
      XCreateColormap(display_, RootWindow(display_, screen), gl.visual->visual, AllocNone);
  gl_by_screen_.emplace_back(screen, gl);
  return gl;
}

void X11Connection::route(Window window, Inbox& inbox) { inboxes_.emplace_back(window, &inbox); }

void X11Connection::unroute(Window window, Inbox& inbox) {
  const auto entry = std::find(inboxes_.begin(), inboxes_.end(), std::pair{window, &inbox});
  if (entry != inboxes_.end()) inboxes_.erase(entry);
}

bool X11Connection::routed(Window window) const {
  return std::any_of(inboxes_.begin(), inboxes_.end(),
                     [window](const auto& entry) { return entry.first == window; });
}

void X11Connection::watch_structure(Window window, Inbox& inbox) {
  // XSelectInput replaces this connection's whole mask on the window, so it is called only while
  // the window has no route. The check must come before the new route is added, and in the reverse
  // operation after the old one is removed.
  if (!routed(window)) XSelectInput(display_, window, StructureNotifyMask);
  route(window, inbox);
}

void X11Connection::unwatch_structure(Window window, Inbox& inbox) {
  unroute(window, inbox);
  if (!routed(window)) XSelectInput(display_, window, NoEventMask);
}

void X11Connection::dispatch() {
  // XNextEvent would block on an empty queue; XPending also flushes our requests.
  while (XPending(display_) > 0) {
    XEvent event{};
    XNextEvent(display_, &event);
    if (event.type == MappingNotify) {
      XRefreshKeyboardMapping(&event.xmapping);
      continue;
    }
    // Extension events carry no window where the others have it.
    if (event.type == GenericEvent) continue;
    // No early exit: several inboxes may watch one window, and each gets its own copy.
    for (const auto& [window, inbox] : inboxes_) {
      if (window != event.xany.window) continue;
      if (inbox->size() >= kMostQueuedEvents) inbox->pop_front();
      inbox->push_back(event);
    }
  }
}

}  // namespace zelvo::platform
