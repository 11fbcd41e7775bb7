#pragma once

#include "platform/native_window.h"

namespace zelvo::platform {

// Clears the whole drawable of the current GL context (`size` in physical pixels)
// to opaque black: the ground the toolkit paints a frame on.
void clear_frame(base::PixelSize size);

}  // namespace zelvo::platform
