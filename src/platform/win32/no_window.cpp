// No editor window on Windows yet: hosts are offered no editor.
#include "platform/native_window.h"

namespace fw {

std::unique_ptr<NativeWindow> open_native_window(std::uintptr_t, PixelSize) { return nullptr; }

}  // namespace fw
