#pragma once

#include <filesystem>
#include <optional>

namespace zelvo::platform {

// Where programs keep the user's own data: $XDG_DATA_HOME when it names an
// absolute path, else ~/.local/share on POSIX; %APPDATA% on Windows (the
// environment's, else the system's roaming application data folder). Nothing
// when neither names a folder.
std::optional<std::filesystem::path> user_data_folder();

}  // namespace zelvo::platform
