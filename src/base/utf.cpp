/*
 * Validates, encodes and repairs UTF-8 on top of the header's sequence readers. Validation takes
 * strict character lengths, while rendering reads looser sequences, so that it can tell a
 * surrogate from other malformed bytes.
 */
#include "base/utf.h"

namespace zelvo::base {

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = utf8_character_length(bytes, i);
    // Also keeps the loop from standing still on a zero length.
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// Does not check its input: a surrogate comes out as three bytes. U+00E9 takes the second branch
// and gives C3 A9.
std::size_t encode_utf8(char32_t code_point, char* out) {
  if (code_point < 0x80) {
    out[0] = static_cast<char>(code_point);
    return 1;
  }
  if (code_point < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code_point >> 6));
    out[1] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 2;
  }
  if (code_point < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (code_point >> 12));
    out[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (code_point >> 18));
  out[1] = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (code_point & 0x3F));
  return 4;
}

void append_utf8(std::string& out, char32_t code_point) {
  char bytes[4];
  out.append(bytes, encode_utf8(code_point, bytes));
}

std::string utf8_rendering(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::optional<Utf8Sequence> sequence = utf8_sequence_at(bytes, i);
    const bool shortest = sequence && is_shortest_form(*sequence);
    if (shortest && !is_surrogate(sequence->code_point)) {
      text.append(bytes.substr(i, sequence->length));
    } else {
      append_utf8(text, kReplacementCharacter);
    }
    // An overlong or out-of-range sequence advances one byte, so C0 80 gives two U+FFFD; the
    // surrogate ED A0 80 is skipped whole and gives one.
    i += shortest ? sequence->length : 1;
  }
  return text;
}

}  // namespace zelvo::base
