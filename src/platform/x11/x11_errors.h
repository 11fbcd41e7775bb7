#pragma once

#include <X11/Xlib.h>

namespace zelvo::platform {

// Xlib's default error handler ends the process, and a host may destroy our
// window's parent at any time, so every request on our connection can fail.
// While a trap lives, errors on its connection are swallowed and errors on any
// other connection go on to the handler that was installed before. Our handler
// is installed only while our own calls run, so that none of it is left in the
// process when the host unloads the library: every call on our connection
// (and every GL call, which may make requests of its own) runs inside a trap.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  // Waits until the server has answered everything sent inside the trap (errors
  // come late; a trap inside another one of the same connection leaves that to
  // the outer one), then gives the handler back.
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Closes the connection inside the trap; nothing is waited for after that.
  void close_display();

 private:
  Display* display_;
  bool closed_ = false;
};

}  // namespace zelvo::platform
