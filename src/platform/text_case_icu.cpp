#include "platform/text_case.h"

#ifndef _WIN32

#include <unicode/ucasemap.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <memory>

namespace zelvo::platform {
namespace {

struct CaseMapCloser {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

// ICU maps the well-formed parts of broken text; such text is left whole instead.
bool is_well_formed(const char* utf8, std::int32_t length) {
  UErrorCode status = U_ZERO_ERROR;
  std::int32_t utf16_length = 0;
  u_strFromUTF8(nullptr, 0, &utf16_length, utf8, length, &status);
  return status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status);
}

}  // namespace

std::string upper_case(std::string_view utf8) {
  if (utf8.size() > 1u << 24) return std::string(utf8);
  const auto length = static_cast<std::int32_t>(utf8.size());
  if (!is_well_formed(utf8.data(), length)) return std::string(utf8);
  UErrorCode status = U_ZERO_ERROR;
  // The root locale: the same mapping whatever language the user's system is set to.
  const std::unique_ptr<UCaseMap, CaseMapCloser> map(ucasemap_open("", 0, &status));
  if (U_FAILURE(status)) return std::string(utf8);

  std::string out(utf8.size() + 8, '\0');
  std::int32_t written = ucasemap_utf8ToUpper(map.get(), out.data(),
                                              static_cast<std::int32_t>(out.size()), utf8.data(),
                                              length, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR && written > 0) {
    // Some letters grow ("ß" -> "SS"): once more with the size ICU asked for.
    status = U_ZERO_ERROR;
    out.assign(static_cast<std::size_t>(written) + 1, '\0');
    written = ucasemap_utf8ToUpper(map.get(), out.data(), static_cast<std::int32_t>(out.size()),
                                   utf8.data(), length, &status);
  }
  if (U_FAILURE(status) || written < 0) return std::string(utf8);
  out.resize(static_cast<std::size_t>(written));
  return out;
}

}  // namespace zelvo::platform

#else

#include <windows.h>

namespace zelvo::platform {
namespace {

constexpr DWORD kUpperCase = LCMAP_UPPERCASE | LCMAP_LINGUISTIC_CASING;

}  // namespace

// The system's linguistic upper-casing of the invariant locale, the same whatever
// language the user's system is set to. Its mappings are one-to-one: "ß" stays.
std::string upper_case(std::string_view utf8) {
  if (utf8.empty() || utf8.size() > 1u << 24) return std::string(utf8);
  const int length = static_cast<int>(utf8.size());
  const int wide_length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
  if (wide_length <= 0) return std::string(utf8);
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, wide.data(), wide_length);
  const int upper_length = LCMapStringEx(LOCALE_NAME_INVARIANT, kUpperCase, wide.data(),
                                         wide_length, nullptr, 0, nullptr, nullptr, 0);
  if (upper_length <= 0) return std::string(utf8);
  std::wstring upper(static_cast<std::size_t>(upper_length), L'\0');
  LCMapStringEx(LOCALE_NAME_INVARIANT, kUpperCase, wide.data(), wide_length, upper.data(),
                upper_length, nullptr, nullptr, 0);
  const int out_length =
      WideCharToMultiByte(CP_UTF8, 0, upper.data(), upper_length, nullptr, 0, nullptr, nullptr);
  if (out_length <= 0) return std::string(utf8);
  std::string out(static_cast<std::size_t>(out_length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, upper.data(), upper_length, out.data(), out_length, nullptr,
                      nullptr);
  return out;
}

}  // namespace zelvo::platform

#endif  // _WIN32
