#include "platform/shell_drop.h"

namespace fw {

// The Windows drop target comes with the Windows port; until then no platform
// installs one.
DropTargetInstall install_drop_target(void*) { return {}; }

std::optional<std::filesystem::path> take_dropped_path(void*) { return std::nullopt; }

}  // namespace fw
