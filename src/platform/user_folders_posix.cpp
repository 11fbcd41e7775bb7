#include "platform/user_folders.h"

#include <cstdlib>

namespace zelvo::platform {

namespace {

// An environment variable's value when it is an absolute path.
std::optional<std::filesystem::path> absolute_path_in(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr) return std::nullopt;
  std::filesystem::path path(value);
  if (!path.is_absolute()) return std::nullopt;  // relative ones are to be ignored
  return path;
}

}  // namespace

std::optional<std::filesystem::path> user_data_folder() {
  if (auto data_home = absolute_path_in("XDG_DATA_HOME")) return data_home;
  if (auto home = absolute_path_in("HOME")) return *home / ".local" / "share";
  return std::nullopt;
}

}  // namespace zelvo::platform
