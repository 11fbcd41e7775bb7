#pragma once

// UTF-8 and UTF-16, the one place that spells them out. UTF-16 comes in units of
// char16_t, or of wchar_t where the system's wide strings are UTF-16 (Windows).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::base {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

constexpr bool is_surrogate(char32_t code) { return code >= 0xD800 && code <= 0xDFFF; }
constexpr bool is_high_surrogate(char32_t code) { return code >= 0xD800 && code <= 0xDBFF; }
constexpr bool is_low_surrogate(char32_t code) { return code >= 0xDC00 && code <= 0xDFFF; }
// The code point a high and a low surrogate stand for together.
constexpr char32_t joined_surrogates(char32_t high, char32_t low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// A byte inside a multi-byte UTF-8 sequence, never the first.
constexpr bool is_continuation_byte(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// A UTF-8 sequence as its bytes spell it: a lead byte that gives its length, and
// all its continuation bytes. Whether it is a character is the caller's to ask.
struct Utf8Sequence {
  char32_t code_point;
  std::size_t length;  // 1 to 4 bytes
};

// The sequence that starts at `bytes[at]`; nothing for a byte that starts none (a
// continuation byte, no lead byte, or a sequence cut short).
inline std::optional<Utf8Sequence> utf8_sequence_at(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) return Utf8Sequence{lead, 1};
  std::size_t length = 0;
  char32_t code_point = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code_point = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code_point = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code_point = lead & 0x07u;
  } else {
    return std::nullopt;
  }
  if (bytes.size() - at < length) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    if (!is_continuation_byte(bytes[at + k])) return std::nullopt;
    code_point = (code_point << 6) | (static_cast<unsigned char>(bytes[at + k]) & 0x3Fu);
  }
  return Utf8Sequence{code_point, length};
}

// How many characters UTF-8 text holds (its bytes that start one), and how many
// bytes its first `characters` take.
inline std::size_t utf8_length(std::string_view text) {
  std::size_t count = 0;
  for (const char byte : text) count += is_continuation_byte(byte) ? 0 : 1;
  return count;
}
inline std::size_t utf8_prefix_bytes(std::string_view text, std::size_t characters) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!is_continuation_byte(text[i]) && count++ == characters) return i;
  }
  return text.size();
}

// The shortest spelling of a code point up to U+10FFFF: well-formed UTF-8, or a
// surrogate as WTF-8 writes one.
constexpr bool is_shortest_form(const Utf8Sequence& sequence) {
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  return sequence.code_point >= kSmallest[sequence.length] && sequence.code_point <= 0x10FFFF;
}
constexpr bool is_character(const Utf8Sequence& sequence) {
  return is_shortest_form(sequence) && !is_surrogate(sequence.code_point);
}

// The length of the well-formed character at `bytes[at]` (as is_character has it);
// 0 where none starts. Only lead and second byte are told apart by value, which
// keeps it fast: the state reader runs it over every character of hostile texts.
inline std::size_t utf8_character_length(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_low = 0xA0;   // no overlong form
    if (lead == 0xED) second_high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_low = 0x90;   // no overlong form
    if (lead == 0xF4) second_high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (bytes.size() - at < length) return 0;
  const auto second = static_cast<unsigned char>(bytes[at + 1]);
  if (second < second_low || second > second_high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (!is_continuation_byte(bytes[at + k])) return 0;
  }
  return length;
}

// The character at `text[at]`, moving `at` past it: U+FFFD for a byte that starts
// no sequence (moving one byte) and for a whole sequence that is no character.
inline char32_t next_character(std::string_view text, std::size_t& at) {
  const std::optional<Utf8Sequence> sequence = utf8_sequence_at(text, at);
  at += sequence ? sequence->length : 1;
  return sequence && is_character(*sequence) ? sequence->code_point : kReplacementCharacter;
}

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, at most
// U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Writes the UTF-8 bytes of `code_point` to `out` (room for 4); returns how many.
std::size_t encode_utf8(char32_t code_point, char* out);
void append_utf8(std::string& out, char32_t code_point);

// Bytes as text for people: valid UTF-8 as it is, and U+FFFD for every byte of
// anything else (once for a whole WTF-8 surrogate).
std::string utf8_rendering(std::string_view bytes);

// Writes the UTF-16 units of `code_point` to `out` (room for 2); returns how many.
template <typename Unit>
std::size_t encode_utf16(char32_t code_point, Unit* out) {
  if (code_point < 0x10000) {
    out[0] = static_cast<Unit>(code_point);
    return 1;
  }
  out[0] = static_cast<Unit>(0xD800 + ((code_point - 0x10000) >> 10));
  out[1] = static_cast<Unit>(0xDC00 + ((code_point - 0x10000) & 0x3FF));
  return 2;
}

// What an unpaired surrogate of UTF-16 text becomes in UTF-8.
enum class UnpairedSurrogate {
  Replaced,  // U+FFFD
  Kept,      // its own three bytes, as WTF-8 keeps it
  Refused,   // no text at all
};

// UTF-16 text as UTF-8; nothing only when an unpaired surrogate is refused.
template <typename Unit>
std::optional<std::string> utf8_of_utf16(std::basic_string_view<Unit> text,
                                         UnpairedSurrogate unpaired) {
  // A unit as the code point it is on its own; 0 past the end.
  const auto unit_at = [text](std::size_t at) -> char32_t {
    return at < text.size() ? static_cast<char16_t>(text[at]) : char16_t{0};
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t unit = unit_at(i);
    const char32_t next = unit_at(i + 1);
    if (is_high_surrogate(unit) && is_low_surrogate(next)) {
      append_utf8(out, joined_surrogates(unit, next));
      ++i;
    } else if (!is_surrogate(unit) || unpaired == UnpairedSurrogate::Kept) {
      append_utf8(out, unit);
    } else if (unpaired == UnpairedSurrogate::Replaced) {
      append_utf8(out, kReplacementCharacter);
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// UTF-8 text as UTF-16; a byte that starts no character, and a sequence that is
// none, become U+FFFD.
template <typename Unit>
std::basic_string<Unit> utf16_of_utf8(std::string_view text) {
  std::basic_string<Unit> out;
  out.reserve(text.size());
  Unit units[2];
  for (std::size_t i = 0; i < text.size();) {
    out.append(units, encode_utf16(next_character(text, i), units));
  }
  return out;
}

}  // namespace zelvo::base
