#pragma once

#include <windows.h>

#include "platform/native_window.h"

namespace zelvo::platform {

// The toolkit's key for a virtual-key code; `extended` is the key message's
// extended-key flag (it tells the keypad's Enter from the main one).
Key key_of(WPARAM virtual_key, bool extended);

// The modifiers held as of the message being handled.
Modifiers current_modifiers();

}  // namespace zelvo::platform
