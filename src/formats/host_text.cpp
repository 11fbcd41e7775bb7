/*
 * Moves text between the program's UTF-8 strings and the fixed buffers of a host. Copies to a host
 * reserve room for the terminator and drop a character that does not fit whole; reads from a host
 * stop at a terminator or at the given limit. The UTF-16 work is shared by templates over the unit
 * type.
 */
#include "formats/host_text.h"

#include <algorithm>
#include <cstring>

#include "base/utf.h"

namespace zelvo::formats {
namespace {

// UTF-16 in 16-bit units of type Unit: char16_t, or wchar_t where the VST3 SDK uses it.
template <typename Unit>
void copy_utf16(std::string_view text, Unit* out, std::size_t size) {
  if (out == nullptr || size == 0) return;
  std::size_t used = 0;
  Unit units[2];
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t count = base::encode_utf16(base::next_character(text, i), units);
    // Using >= keeps one unit for the terminator. With size 3, "a" and then a surrogate pair needs
    // 1 + 2 units, so only "a" is written.
    if (used + count >= size) break;
    std::copy_n(units, count, out + used);
    used += count;
  }
  out[used] = Unit{0};
}

template <typename Unit>
std::string utf16_text_to_utf8(const Unit* text, std::size_t max_units) {
  if (text == nullptr) return {};
  // Without a terminator the text is max_units long, and nothing beyond is read.
  const auto length = static_cast<std::size_t>(std::find(text, text + max_units, Unit{0}) - text);
  return *base::utf8_of_utf16(std::basic_string_view<Unit>(text, length),
                              base::UnpairedSurrogate::Replaced);
}

}  // namespace

void copy_to_host(std::string_view text, char* out, std::size_t size) {
  if (out == nullptr || size == 0) return;
  // With size 5 and "aé€" (1 + 2 + 3 bytes), length starts at 4; text[4] is inside the last
  // character, so the cut moves back to 3.
  std::size_t length = text.size() < size ? text.size() : size - 1;
  // Never end inside a multi-byte character.
  if (length < text.size()) {
    while (length > 0 && base::is_continuation_byte(text[length])) --length;
  }
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
}

void copy_to_host_utf16(std::string_view text, char16_t* out, std::size_t size) {
  copy_utf16(text, out, size);
}

std::string utf16_to_utf8(const char16_t* text, std::size_t max_units) {
  return utf16_text_to_utf8(text, max_units);
}

#ifdef _WIN32
void copy_to_host_utf16(std::string_view text, wchar_t* out, std::size_t size) {
  copy_utf16(text, out, size);
}

std::string utf16_to_utf8(const wchar_t* text, std::size_t max_units) {
  return utf16_text_to_utf8(text, max_units);
}
#endif

}  // namespace zelvo::formats
