#include "platform/text_case.h"

#include <windows.h>

#include "base/utf.h"

namespace zelvo::platform {
namespace {

constexpr DWORD kUpperCase = LCMAP_UPPERCASE | LCMAP_LINGUISTIC_CASING;

}  // namespace

// The system's linguistic upper-casing of the invariant locale, the same whatever
// language the user's system is set to. Its mappings are one-to-one: "ß" stays.
std::string upper_case(std::string_view utf8) {
  if (utf8.empty() || utf8.size() > 1u << 24 || !base::is_valid_utf8(utf8)) {
    return std::string(utf8);
  }
  const std::wstring wide = base::utf16_of_utf8<wchar_t>(utf8);
  const int wide_length = static_cast<int>(wide.size());
  const int upper_length = LCMapStringEx(LOCALE_NAME_INVARIANT, kUpperCase, wide.data(),
                                         wide_length, nullptr, 0, nullptr, nullptr, 0);
  if (upper_length <= 0) return std::string(utf8);
  std::wstring upper(static_cast<std::size_t>(upper_length), L'\0');
  LCMapStringEx(LOCALE_NAME_INVARIANT, kUpperCase, wide.data(), wide_length, upper.data(),
                upper_length, nullptr, nullptr, 0);
  return *base::utf8_of_utf16(std::wstring_view(upper), base::UnpairedSurrogate::Replaced);
}

}  // namespace zelvo::platform
