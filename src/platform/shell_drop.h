#pragma once

#include <filesystem>
#include <optional>

namespace fw {

// The system shell's own file drop onto an editor window (Windows). Elsewhere
// nothing is installed: the window's own drop receiver delivers files instead.

struct DropTargetInstall {
  bool installed = false;
  void* window = nullptr;  // the window whose drops are taken
};

// Makes the window under the pointer accept shell drops, when it belongs to this
// process; `native_window` is the editor's own window where the caller knows it.
// Not installed when that is not possible: the caller tries again later.
DropTargetInstall install_drop_target(void* native_window);

// The first file dropped on `window` since the last call, if any.
std::optional<std::filesystem::path> take_dropped_path(void* window);

}  // namespace fw
