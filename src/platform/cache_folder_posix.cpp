/*
 * Derives the cache path from environment variables alone, without touching the disk.
 */
#include "platform/cache_folder.h"

#include <cstdlib>

namespace zelvo::platform {

std::optional<std::filesystem::path> user_cache_folder() {
  // The base directory specification ignores a relative XDG_CACHE_HOME.
  const char* cache = std::getenv("XDG_CACHE_HOME");
  std::filesystem::path base;
  if (cache != nullptr && cache[0] == '/') {
    base = cache;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    base = std::filesystem::path(home) / ".cache";
  } else {
    return std::nullopt;
  }
  // With XDG_CACHE_HOME unset and HOME=/home/me this gives /home/me/.cache/Taluvane/Zelvo.
  return base / "Taluvane" / "Zelvo";
}

}  // namespace zelvo::platform
