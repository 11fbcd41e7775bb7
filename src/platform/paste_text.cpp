#include "platform/paste_text.h"

#include <cstdint>

namespace zelvo::platform {
namespace {

// Length of the UTF-8 sequence at `at`, or 0 when it is not a valid one (overlong
// forms, surrogates and code points past U+10FFFF included).
std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  std::size_t length = 0;
  std::uint32_t code = 0;
  std::uint32_t least = 0;
  if (lead < 0x80) return 1;
  if ((lead & 0xe0) == 0xc0) {
    length = 2;
    code = lead & 0x1fu;
    least = 0x80;
  } else if ((lead & 0xf0) == 0xe0) {
    length = 3;
    code = lead & 0x0fu;
    least = 0x800;
  } else if ((lead & 0xf8) == 0xf0) {
    length = 4;
    code = lead & 0x07u;
    least = 0x10000;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xc0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3fu);
  }
  const bool surrogate = code >= 0xd800 && code <= 0xdfff;
  if (code < least || surrogate || code > 0x10ffff) return 0;
  return length;
}

}  // namespace

std::optional<std::string> paste_text_of(std::string_view bytes, TextEncoding encoding) {
  while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
  if (bytes.size() > kMaxPasteBytes) return std::nullopt;
  if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
  if (encoding == TextEncoding::Latin1) {
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
      const auto code = static_cast<std::uint8_t>(c);
      if (code < 0x80) {
        text += c;
      } else {
        text += static_cast<char>(0xc0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3f));
      }
    }
    return text;
  }
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = utf8_sequence_length(bytes, at);
    if (length == 0) return std::nullopt;
    at += length;
  }
  return std::string(bytes);
}

}  // namespace zelvo::platform
