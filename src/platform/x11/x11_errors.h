#pragma once

#include <X11/Xlib.h>

namespace fw {

// Xlib's default error handler ends the process, and a host may destroy our
// window's parent at any time, so every request on our own connections can fail.
// While a connection is watched, its errors are swallowed; errors on any other
// connection go on to the handler that was installed before.
void watch_errors(Display* display);
// After the connection is closed. The handler goes back to the previous one when
// the last connection is unwatched, unless someone has installed one on top.
void unwatch_errors(Display* display);

}  // namespace fw
