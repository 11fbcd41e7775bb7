/*
 * Turns raw clipboard bytes into UTF-8 text, converting Latin-1 and checking what is already
 * UTF-8.
 */
#include "platform/paste_text.h"

#include <cstdint>

#include "base/utf.h"

namespace zelvo::platform {

std::optional<std::string> paste_text_of(std::string_view bytes, TextEncoding encoding) {
  while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
  if (bytes.size() > kMaxPasteBytes) return std::nullopt;
  if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
  if (encoding == TextEncoding::Latin1) {
    std::string text;
    text.reserve(bytes.size());
    // The cast keeps bytes above 0x7F from going negative: 0xE9 becomes U+00E9, the two bytes C3
    // A9.
    for (const char c : bytes) base::append_utf8(text, static_cast<std::uint8_t>(c));
    return text;
  }
  if (!base::is_valid_utf8(bytes)) return std::nullopt;
  return std::string(bytes);
}

}  // namespace zelvo::platform
