#pragma once

// Windows only: the shell drop's window procedure and what tests look at. The
// editor uses the seam of platform/shell_drop.h.

#include <windows.h>

namespace zelvo::platform {

// Replaces the procedure of every window that takes shell drops: queues the first
// file of each WM_DROPFILES and hands every other message to the procedure it
// replaced, which it puts back when the window is destroyed.
LRESULT CALLBACK drop_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Whether `window` has an entry in the process's drop registry.
bool drop_target_registered(HWND window);

}  // namespace zelvo::platform
