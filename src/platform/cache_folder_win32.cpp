/*
 * Finds the local application data folder, from the environment or else the shell, and appends the
 * program's own subfolders if it is absolute.
 */
#include "platform/cache_folder.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

namespace zelvo::platform {
namespace {

// %LOCALAPPDATA% as the process has it, else where the shell keeps it.
std::optional<std::filesystem::path> local_app_data() {
  // Without a buffer the call returns the size including the terminating null, so 0 means unset
  // and 1 means empty.
  const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
  if (length > 1) {
    std::vector<wchar_t> value(length);
    // On success the count leaves out the terminator; any other count falls through to the shell.
    if (GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), length) == length - 1) {
      return std::filesystem::path(value.data());
    }
  }
  PWSTR known = nullptr;
  std::optional<std::filesystem::path> folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &known))) {
    folder = std::filesystem::path(known);
  }
  // The string must be freed even when the call failed; null is accepted.
  CoTaskMemFree(known);
  return folder;
}

}  // namespace

std::optional<std::filesystem::path> user_cache_folder() {
  std::optional<std::filesystem::path> base = local_app_data();
  if (!base || !base->is_absolute()) return std::nullopt;
  return *base / L"Taluvane" / L"Zelvo";
}

}  // namespace zelvo::platform
