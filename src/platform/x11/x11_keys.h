#pragma once

#include <X11/Xlib.h>

#include "platform/native_window.h"

namespace zelvo::platform {

// The toolkit key of a key symbol (letters in either case), or Key::Other.
Key key_of(KeySym symbol);
// The character a key symbol types, or 0 when it types none.
char32_t character_of(KeySym symbol);
// The modifiers held after a key event: the state before it, changed by the key
// itself when it is a modifier.
Modifiers modifiers_after(unsigned int state, KeySym symbol, bool pressed);
Modifiers modifiers_of(unsigned int state);

}  // namespace zelvo::platform
