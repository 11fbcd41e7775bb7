#pragma once

#include <X11/Xlib.h>

namespace zelvo::platform {

// Sends the XDND client message `type` from our window `from` to `to`: the sender
// first, then the four values the message type gives, flushed. A window that is
// gone already raises an error that the connection's error trap swallows.
void send_xdnd_message(Display* display, Window from, Window to, Atom type, long l1, long l2,
                       long l3, long l4);

}  // namespace zelvo::platform
