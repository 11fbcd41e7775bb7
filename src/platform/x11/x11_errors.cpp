#include "platform/x11/x11_errors.h"

#include <dlfcn.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace zelvo::platform {
namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);

// XSetErrorHandler never calls a handler, so it is called with this lock held;
// the handler runs inside other Xlib calls, which are never made while it is.
std::mutex trap_mutex;
std::vector<Display*> trapped;            // one entry per live trap, on any thread
ErrorHandler installed_before = nullptr;  // put back when the last trap ends
ErrorHandler previous_handler = nullptr;  // where errors of other connections go
// Handlers that someone installed while ours was: they pass errors on to ours.
std::vector<ErrorHandler> chained_on_ours;
bool library_kept = false;

int swallow_trapped_errors(Display* display, XErrorEvent* error) {
  ErrorHandler pass_on = nullptr;
  {
    const std::lock_guard lock(trap_mutex);
    if (std::find(trapped.begin(), trapped.end(), display) != trapped.end()) return 0;
    pass_on = previous_handler;
  }
  return pass_on != nullptr ? pass_on(display, error) : 0;
}

// Someone installed a handler while ours was in place, and may pass errors on to
// ours for as long as the process runs: our code must then stay mapped, also
// after the host has unloaded the library.
void keep_library_loaded() {
  if (library_kept) return;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&swallow_trapped_errors), &info) != 0 &&
      info.dli_fname != nullptr) {
    library_kept = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
  }
}

bool is_chained_on_ours(ErrorHandler handler) {
  return std::find(chained_on_ours.begin(), chained_on_ours.end(), handler) !=
         chained_on_ours.end();
}

bool is_outermost(Display* display) {
  const std::lock_guard lock(trap_mutex);
  return std::count(trapped.begin(), trapped.end(), display) == 1;
}

}  // namespace

ErrorTrap::ErrorTrap(Display* display) : display_(display) {
  const std::lock_guard lock(trap_mutex);
  trapped.push_back(display);
  if (trapped.size() > 1) return;
  installed_before = XSetErrorHandler(&swallow_trapped_errors);
  // Ours is still installed when a handler chained on top of it has put it back.
  // A handler that passes errors on to ours is not one to pass them on to: ours
  // would get them back, without end.
  if (installed_before != &swallow_trapped_errors && !is_chained_on_ours(installed_before)) {
    previous_handler = installed_before;
  }
}

ErrorTrap::~ErrorTrap() {
  // The connection's outermost trap waits for the answers still to come; one
  // inside it leaves that to it. (A connection is used on one thread only.)
  const bool unanswered =
      !closed_ && XNextRequest(display_) - 1 > XLastKnownRequestProcessed(display_);
  if (unanswered && is_outermost(display_)) XSync(display_, False);
  const std::lock_guard lock(trap_mutex);
  trapped.erase(std::find(trapped.begin(), trapped.end(), display_));
  if (!trapped.empty()) return;
  const ErrorHandler on_top = XSetErrorHandler(installed_before);
  if (on_top != &swallow_trapped_errors) {
    // Chained on top while we ran: theirs stays, and so must ours.
    XSetErrorHandler(on_top);
    if (!is_chained_on_ours(on_top)) chained_on_ours.push_back(on_top);
    keep_library_loaded();
  }
}

void ErrorTrap::close_display() {
  XCloseDisplay(display_);
  closed_ = true;
}

}  // namespace zelvo::platform
