/*
 * Turns native path text into UTF-8 and picks the extension out of a file name. Windows paths go
 * through the UTF-16 conversion, while elsewhere the bytes are checked and returned unchanged.
 * Malformed text gives no result instead of replacement characters, so callers must handle the
 * empty optional.
 */
#include "sample/path_text.h"

#include <cstdint>

namespace zelvo {
namespace {

// Does no checking: the caller must pass a code point up to 0x10FFFF that is not a surrogate.
// U+20AC takes the three-byte branch and becomes E2 82 AC.
void append_utf8(std::string& out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t code_point = 0;
    // Lowest code point that needs this length. C0 AF decodes to 0x2F, below 0x80, and is refused
    // as overlong.
    std::uint32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
      length = 2, code_point = lead & 0x1Fu, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code_point = lead & 0x0Fu, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code_point = lead & 0x07u, smallest = 0x10000;
    } else {
      // A stray continuation byte, or a lead of 0xF8 and above.
      return false;
    }
    // Since i is below the size, the subtraction cannot wrap; a sequence cut off at the end is
    // refused before its bytes are read.
    if (bytes.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code_point = (code_point << 6) | (next & 0x3Fu);
    }
    if (code_point < smallest || code_point > 0x10FFFF) return false;
    if (code_point >= 0xD800 && code_point <= 0xDFFF) return false;
    i += length;
  }
  return true;
}

std::optional<std::string> utf8_from_utf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint32_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 == text.size()) return std::nullopt;
      const std::uint32_t low = text[i + 1];
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
      // increment then steps over the low half.
      append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
      ++i;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return std::nullopt;
    } else {
      append_utf8(out, unit);
    }
  }
  return out;
}

std::optional<std::string> native_path_text(const std::filesystem::path::string_type& native) {
#ifdef _WIN32
  // wchar_t and char16_t are distinct types even where both are 16 bits wide, so the units are
  // copied across.
  return utf8_from_utf16(std::u16string(native.begin(), native.end()));
#else
  if (!is_valid_utf8(native)) return std::nullopt;
  return native;
#endif
}

std::optional<std::filesystem::path::string_type> file_name_extension(
    const std::filesystem::path::string_type& file_name) {
  using Native = std::filesystem::path::string_type;
  const auto dot = file_name.rfind(static_cast<Native::value_type>('.'));
  if (dot == Native::npos || dot == 0) return std::nullopt;
  if (file_name.size() == 2 && dot == 1 && file_name[0] == file_name[1]) return std::nullopt;  // ".."
  // A trailing dot gives an empty extension, not a missing one: "kick." yields "", "a.tar.gz"
  // yields "gz".
  return file_name.substr(dot + 1);
}

}  // namespace zelvo
