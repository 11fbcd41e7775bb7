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

}  // namespace

std::optional<std::filesystem::path> user_data_folder() {
  if (auto app_data = environment_value(L"APPDATA")) return std::filesystem::path(*app_data);
  PWSTR known = nullptr;
  std::optional<std::filesystem::path> folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &known))) {
    folder = std::filesystem::path(known);
  }
  CoTaskMemFree(known);
  return folder;
}

}  // namespace zelvo::platform
