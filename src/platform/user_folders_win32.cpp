#include "platform/user_folders.h"

#include <windows.h>
#include <shlobj.h>

#include <string>

namespace zelvo::platform {

namespace {

// Read from the process's environment block, which every C runtime of the process
// shares (a library's own runtime keeps a copy of its own).
std::optional<std::wstring> environment_value(const wchar_t* variable) {
  std::wstring value(MAX_PATH, L'\0');
  DWORD length = GetEnvironmentVariableW(variable, value.data(), static_cast<DWORD>(value.size()));
  if (length >= value.size()) {
    value.resize(length);
    length = GetEnvironmentVariableW(variable, value.data(), static_cast<DWORD>(value.size()));
  }
  if (length == 0 || length >= value.size()) return std::nullopt;
  value.resize(length);
  return value;
}

// The environment's folder when it names an absolute one, else the shell's.
std::optional<std::filesystem::path> known_folder(const wchar_t* variable, REFKNOWNFOLDERID id) {
  if (auto value = environment_value(variable)) {
    std::filesystem::path path(*value);
    if (path.is_absolute()) return path;
  }
  PWSTR known = nullptr;
  std::optional<std::filesystem::path> folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &known))) {
    folder = std::filesystem::path(known);
  }
  CoTaskMemFree(known);
  return folder;
}

}  // namespace

std::optional<std::filesystem::path> user_data_folder() {
  return known_folder(L"APPDATA", FOLDERID_RoamingAppData);
}

std::optional<std::filesystem::path> user_cache_folder() {
  return known_folder(L"LOCALAPPDATA", FOLDERID_LocalAppData);
}

}  // namespace zelvo::platform
