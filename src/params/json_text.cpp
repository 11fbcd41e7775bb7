#include "params/json_text.h"

#include <charconv>
#include <cmath>

#include "base/hex.h"

namespace zelvo::params {

std::string json_quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default: {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20) {
          out += "\\u00";
          out.push_back(base::kHexDigits[byte >> 4]);
          out.push_back(base::kHexDigits[byte & 0x0F]);
        } else {
          out.push_back(c);
        }
      }
    }
  }
  out.push_back('"');
  return out;
}

std::string json_number(float value) {
  if (!std::isfinite(value)) return "null";
  // Negative zero too: "-0" reads back as the integer 0.
  if (value == 0.0f) return "0";
  // to_chars on a float gives the shortest text for the float itself; printing
  // through a double would add the digits of the widened value.
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // Most JSON readers (ours too) parse into a double and narrow it; for the few
  // floats whose shortest text then rounds to a neighbour, write the double instead.
  double through_double = 0.0;
  std::from_chars(buffer, result.ptr, through_double);
  if (static_cast<float>(through_double) != value) {
    result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value));
  }
  return std::string(buffer, result.ptr);
}

}  // namespace zelvo::params
