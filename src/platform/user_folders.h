#pragma once

#include <filesystem>
#include <optional>

namespace zelvo::platform {

// Where programs keep the user's own data: $XDG_DATA_HOME when it names an
// absolute path, else ~/.local/share on POSIX; %APPDATA% on Windows (the
// environment's, else the system's roaming application data folder). Nothing
// when neither names a folder.
std::optional<std::filesystem::path> user_data_folder();

// Where programs keep files they can make again (a MIDI part dragged to a track):
// $XDG_CACHE_HOME when it names an absolute path, else ~/.cache on POSIX;
// %LOCALAPPDATA% on Windows (the environment's, else the system's local
// application data folder). Not made here; nothing when neither names a folder.
std::optional<std::filesystem::path> user_cache_folder();

}  // namespace zelvo::platform
