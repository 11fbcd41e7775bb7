#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelvo::base {

inline constexpr std::string_view kHexDigits = "0123456789abcdef";
inline constexpr std::string_view kUpperHexDigits = "0123456789ABCDEF";

// The value of a hexadecimal digit of either case; -1 for any other character.
constexpr int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes as two lower-case hexadecimal digits each.
std::string hex_text(std::string_view bytes);

// The bytes of pairs of hexadecimal digits (of either case); nothing for an odd
// count or anything but digits.
std::optional<std::string> bytes_of_hex(std::string_view hex);

}  // namespace zelvo::base
