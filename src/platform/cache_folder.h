#pragma once

#include <filesystem>
#include <optional>

namespace zelvo::platform {

// The folder of files the instrument makes for the user to take elsewhere (a MIDI
// part dragged to a track), in the user's cache: ${XDG_CACHE_HOME:-~/.cache}/
// Taluvane/Zelvo on Linux, %LOCALAPPDATA%\Taluvane\Zelvo on Windows. Not made
// here; nothing when the system names no such place.
std::optional<std::filesystem::path> user_cache_folder();

}  // namespace zelvo::platform
