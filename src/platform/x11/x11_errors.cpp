#include "platform/x11/x11_errors.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace fw {
namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);

// The handler runs inside Xlib calls, which are never made while this lock is held.
std::mutex watch_mutex;
std::vector<Display*> watched;
ErrorHandler previous_handler = nullptr;
bool installed = false;

int swallow_own_errors(Display* display, XErrorEvent* error) {
  ErrorHandler pass_on = nullptr;
  {
    const std::lock_guard lock(watch_mutex);
    if (std::find(watched.begin(), watched.end(), display) != watched.end()) return 0;
    pass_on = previous_handler;
  }
  return pass_on != nullptr ? pass_on(display, error) : 0;
}

}  // namespace

void watch_errors(Display* display) {
  bool install = false;
  {
    const std::lock_guard lock(watch_mutex);
    watched.push_back(display);
    install = !installed;
    installed = true;
  }
  if (install) {
    const ErrorHandler before = XSetErrorHandler(swallow_own_errors);
    const std::lock_guard lock(watch_mutex);
    previous_handler = before;
  }
}

void unwatch_errors(Display* display) {
  ErrorHandler restore = nullptr;
  {
    const std::lock_guard lock(watch_mutex);
    watched.erase(std::remove(watched.begin(), watched.end(), display), watched.end());
    if (!watched.empty() || !installed) return;
    restore = previous_handler;
  }
  const ErrorHandler current = XSetErrorHandler(restore);
  if (current != swallow_own_errors) {
    // Someone chained a handler on top of ours: leave theirs in place, and ours
    // (which they may call) keeps passing errors on.
    XSetErrorHandler(current);
    return;
  }
  const std::lock_guard lock(watch_mutex);
  installed = false;
  previous_handler = nullptr;
}

}  // namespace fw
