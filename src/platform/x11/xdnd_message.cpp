/*
 * Zero-fills an event, packs the sender and values as five 32-bit items, and sends it with an
 * empty event mask, which X delivers to the client that created the target window.
 */
#include "platform/x11/xdnd_message.h"

namespace zelvo::platform {

void send_xdnd_message(Display* display, Window from, Window to, Atom type, long l1, long l2,
                       long l3, long l4) {
  XEvent event{};
  XClientMessageEvent& message = event.xclient;
  message.type = ClientMessage;
  message.display = display;
  message.window = to;
  message.message_type = type;
  message.format = 32;
  message.data.l[0] = static_cast<long>(from);
  message.data.l[1] = l1;
  message.data.l[2] = l2;
  message.data.l[3] = l3;
  message.data.l[4] = l4;
  XSendEvent(display, to, False, NoEventMask, &event);
  XFlush(display);
}

}  // namespace zelvo::platform
