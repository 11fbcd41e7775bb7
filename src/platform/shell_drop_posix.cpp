#include "platform/shell_drop.h"

namespace zelvo::platform {

// Only Windows has a shell drop (platform/win32/shell_drop.cpp); elsewhere the
// window's own drop receiver delivers files.
DropTargetInstall install_drop_target(void*) { return {}; }

std::optional<std::filesystem::path> take_dropped_path(void*) { return std::nullopt; }

}  // namespace zelvo::platform
