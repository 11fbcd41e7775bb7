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

// The XDG base directory named by `variable`, else its default under $HOME.
std::optional<std::filesystem::path> base_directory(const char* variable,
                                                    const std::filesystem::path& under_home) {
  if (auto folder = absolute_path_in(variable)) return folder;
  if (auto home = absolute_path_in("HOME")) return *home / under_home;
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> user_data_folder() {
  return base_directory("XDG_DATA_HOME", std::filesystem::path(".local") / "share");
}

std::optional<std::filesystem::path> user_cache_folder() {
  return base_directory("XDG_CACHE_HOME", ".cache");
}

}  // namespace zelvo::platform
