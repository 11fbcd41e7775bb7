#include "formats/host_text.h"

#include <cstdint>
#include <cstring>

namespace zelvo::formats {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes one character at `text[i]`, advancing `i`; malformed input yields U+FFFD
// and consumes one byte.
char32_t next_code_point(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t length = 0;
  char32_t code = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1F;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0F;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code = lead & 0x07;
    minimum = 0x10000;
  } else {
    ++i;
    return kReplacement;
  }
  if (i + length > text.size()) {
    ++i;
    return kReplacement;
  }
  for (std::size_t k = 1; k < length; ++k) {
    const auto byte = static_cast<unsigned char>(text[i + k]);
    if (!is_continuation(byte)) {
      ++i;
      return kReplacement;
    }
    code = (code << 6) | (byte & 0x3F);
  }
  i += length;
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kReplacement;
  return code;
}

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

void copy_to_host(std::string_view text, char* out, std::size_t size) {
  if (out == nullptr || size == 0) return;
  std::size_t length = text.size() < size ? text.size() : size - 1;
  // Never end inside a multi-byte character.
  if (length < text.size()) {
    while (length > 0 && is_continuation(static_cast<unsigned char>(text[length]))) --length;
  }
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
}

namespace {

// UTF-16 in 16-bit units of type Unit: char16_t, or wchar_t where the VST3 SDK uses it.
template <typename Unit>
void copy_utf16(std::string_view text, Unit* out, std::size_t size) {
  if (out == nullptr || size == 0) return;
  std::size_t used = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char32_t code = next_code_point(text, i);
    const std::size_t units = code >= 0x10000 ? 2 : 1;
    if (used + units >= size) break;
    if (units == 2) {
      const char32_t v = code - 0x10000;
      out[used++] = static_cast<Unit>(0xD800 + (v >> 10));
      out[used++] = static_cast<Unit>(0xDC00 + (v & 0x3FF));
    } else {
      out[used++] = static_cast<Unit>(code);
    }
  }
  out[used] = Unit{0};
}

template <typename Unit>
std::string utf16_text_to_utf8(const Unit* text, std::size_t max_units) {
  std::string out;
  if (text == nullptr) return out;
  for (std::size_t i = 0; i < max_units && text[i] != Unit{0}; ++i) {
    const auto unit = static_cast<char16_t>(text[i]);
    const auto next = i + 1 < max_units ? static_cast<char16_t>(text[i + 1]) : char16_t{0};
    if (unit >= 0xD800 && unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
      append_utf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                           (static_cast<char32_t>(next) - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      append_utf8(out, kReplacement);
    } else {
      append_utf8(out, unit);
    }
  }
  return out;
}

}  // namespace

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
