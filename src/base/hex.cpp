/*
 * Converts bytes to hexadecimal text and back; decoding takes either case, encoding gives lower
 * case.
 */
#include "base/hex.h"

namespace zelvo::base {

std::string hex_text(std::string_view bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // Unsigned first, since a negative char would give a negative index: 0xAB becomes 10 and 11,
    // "ab".
    const auto byte = static_cast<unsigned char>(c);
    hex.push_back(kHexDigits[byte >> 4]);
    hex.push_back(kHexDigits[byte & 0x0F]);
  }
  return hex;
}

std::optional<std::string> bytes_of_hex(std::string_view hex) {
  // An empty text passes and gives empty bytes.
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = hex_digit_value(hex[i]);
    const int low = hex_digit_value(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(high << 4 | low));
  }
  return bytes;
}

}  // namespace zelvo::base
