/*
 * Swaps one environment variable for the lifetime of an object: the constructor copies the old
 * value before overwriting it, and the destructor puts it back, or unsets the variable if there
 * was none.
 */
#include "support/cache_home.h"

#include <cstdlib>

namespace zelvo::test {
namespace {

#ifdef _WIN32
constexpr const char* kVariable = "LOCALAPPDATA";
// _putenv_s removes a variable when given an empty value.
void set_variable(const char* value) { _putenv_s(kVariable, value != nullptr ? value : ""); }
#else
constexpr const char* kVariable = "XDG_CACHE_HOME";
void set_variable(const char* value) {
  if (value != nullptr) {
    ::setenv(kVariable, value, 1);
  } else {
    ::unsetenv(kVariable);
  }
}
#endif

}  // namespace

TemporaryCacheHome::TemporaryCacheHome() {
  if (const char* value = std::getenv(kVariable)) before_ = value;
  set_variable(dir_.path().string().c_str());
}

TemporaryCacheHome::~TemporaryCacheHome() { set_variable(before_ ? before_->c_str() : nullptr); }

}  // namespace zelvo::test
