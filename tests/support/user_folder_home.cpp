/*
 * Redirects either the data or the cache folder by overwriting the environment variable that
 * variable_name picks for it. The constructor saves the old value and the destructor writes it
 * back under the same folder_. Objects for the same folder must be destroyed in reverse order of
 * creation, or an outdated value is restored.
 */
#include "support/user_folder_home.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>

#include "support/windows_paths.h"
#endif

namespace zelvo::test {

namespace {

#ifdef _WIN32
const wchar_t* variable_name(UserFolder folder) {
  return folder == UserFolder::Data ? L"APPDATA" : L"LOCALAPPDATA";
}
// The process's own environment block, which the plug-in's C runtime reads too.
std::optional<std::string> variable(UserFolder folder) {
  wchar_t value[32768];
  const DWORD length = GetEnvironmentVariableW(variable_name(folder), value, 32768);
  if (length == 0 || length >= 32768) return std::nullopt;
  return utf8_text(std::wstring_view(value, length));
}
void set_variable(UserFolder folder, const std::optional<std::string>& value) {
  // The temporary wide string lives until the call returns; a null value removes the variable.
  SetEnvironmentVariableW(variable_name(folder), value ? wide_text(*value).c_str() : nullptr);
}
#else
const char* variable_name(UserFolder folder) {
  return folder == UserFolder::Data ? "XDG_DATA_HOME" : "XDG_CACHE_HOME";
}
std::optional<std::string> variable(UserFolder folder) {
  const char* value = std::getenv(variable_name(folder));
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}
void set_variable(UserFolder folder, const std::optional<std::string>& value) {
  // Only a missing value unsets the variable; an empty string is set as an empty one.
  if (value) {
    ::setenv(variable_name(folder), value->c_str(), 1);
  } else {
    ::unsetenv(variable_name(folder));
  }
}
#endif

}  // namespace

TemporaryUserFolder::TemporaryUserFolder(UserFolder folder)
    : folder_(folder), previous_(variable(folder)) {
  set_variable(folder_, dir_.path().string());
}

// This body runs before the members are destroyed, so the variable stops naming the temporary
// folder before dir_ goes.
TemporaryUserFolder::~TemporaryUserFolder() { set_variable(folder_, previous_); }

}  // namespace zelvo::test
