/*
 * Prefers a path from the environment and falls back to the caller's own pointer, returned as it
 * is, when the variable is unset or empty.
 */
#include "support/plugin_path.h"

#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>

#ifdef _WIN32
#include "support/windows_paths.h"
#endif

namespace zelvo::test {

namespace {

// The variable's value as UTF-8, empty when it is unset.
std::string environment_text(const char* variable) {
#ifdef _WIN32
  const wchar_t* value = _wgetenv(wide_text(variable).c_str());
  return value == nullptr ? std::string() : utf8_text(value);
#else
  const char* value = std::getenv(variable);
  return value == nullptr ? std::string() : std::string(value);
#endif
}

}  // namespace

const char* plugin_path(const char* variable, const char* built) {
  std::string path = environment_text(variable);
  if (path.empty()) return built;
  static std::mutex mutex;
  // Each override adds an entry that is not removed. Appending to a deque leaves earlier elements
  // in place, so pointers already returned stay valid; a vector could move them.
  static std::deque<std::string> texts;
  const std::lock_guard lock(mutex);
  return texts.emplace_back(std::move(path)).c_str();
}

}  // namespace zelvo::test
