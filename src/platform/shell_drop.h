#pragma once

#include <filesystem>
#include <optional>

namespace zelvo::platform {

// The system shell's own file drop onto an editor window (Windows). Elsewhere
// nothing is installed: the window's own drop receiver delivers files instead.

struct DropTargetInstall {
  bool installed = false;
  void* window = nullptr;  // the window whose drops are taken
};

// Makes the window under the pointer (else the foreground window) accept shell
// drops, when it belongs to this process; the editor asks only while the pointer
// is over it, so that this is its own window. Windows chooses the window itself
// and does not look at `native_window`. Not installed when there is no window, it
// is another process's, or the registry cannot be locked: the caller tries again
// later. A window already taking drops is reported installed as it is.
DropTargetInstall install_drop_target(void* native_window);

// The oldest file dropped on `window` that has not been taken yet, if any.
std::optional<std::filesystem::path> take_dropped_path(void* window);

}  // namespace zelvo::platform
