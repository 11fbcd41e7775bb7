/*
 * Redirects the user's data folder for this process through one environment variable and restores
 * it on destruction. The saved value is an optional, so a variable that was unset is unset again.
 */
#include "support/user_data_home.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>

#include "support/windows_paths.h"
#endif

namespace zelvo::test {

namespace {

#ifdef _WIN32
// The process's own environment block, which the plug-in's C runtime reads too.
std::optional<std::string> variable() {
  wchar_t value[32768];
  const DWORD length = GetEnvironmentVariableW(L"APPDATA", value, 32768);
  // On success the length excludes the terminator; a value too long for the buffer returns the
  // size it needs. Both that and an empty value count as unset.
  if (length == 0 || length >= 32768) return std::nullopt;
  return utf8_text(std::wstring_view(value, length));
}
void set_variable(const std::optional<std::string>& value) {
  SetEnvironmentVariableW(L"APPDATA", value ? wide_text(*value).c_str() : nullptr);
}
#else
std::optional<std::string> variable() {
  const char* value = std::getenv("XDG_DATA_HOME");
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}
void set_variable(const std::optional<std::string>& value) {
  if (value) {
    ::setenv("XDG_DATA_HOME", value->c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}
#endif

}  // namespace

// The initializer list saves the old value before the body overwrites it.
UserDataHome::UserDataHome() : previous_(variable()) { set_variable(dir_.path().string()); }

UserDataHome::~UserDataHome() { set_variable(previous_); }

}  // namespace zelvo::test
