#include "platform/path_text.h"

#include <cstdint>
#include <utility>

namespace zelvo::platform {
namespace {

bool is_surrogate(std::uint32_t code_point) { return code_point >= 0xD800 && code_point <= 0xDFFF; }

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

struct Sequence {
  std::uint32_t code_point;
  std::size_t length;
};

// The well-formed UTF-8 sequence at `i` (no overlong forms, nothing past U+10FFFF);
// surrogate code points only with `surrogates` (WTF-8).
std::optional<Sequence> sequence_at(std::string_view bytes, std::size_t i, bool surrogates) {
  const auto lead = static_cast<unsigned char>(bytes[i]);
  if (lead < 0x80) return Sequence{lead, 1};
  std::size_t length = 0;
  std::uint32_t code_point = 0;
  std::uint32_t smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code_point = lead & 0x1Fu, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code_point = lead & 0x0Fu, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code_point = lead & 0x07u, smallest = 0x10000;
  } else {
    return std::nullopt;
  }
  if (bytes.size() - i < length) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(bytes[i + k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    code_point = (code_point << 6) | (next & 0x3Fu);
  }
  if (code_point < smallest || code_point > 0x10FFFF) return std::nullopt;
  if (!surrogates && is_surrogate(code_point)) return std::nullopt;
  return Sequence{code_point, length};
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::optional<Sequence> sequence = sequence_at(bytes, i, false);
    if (!sequence) return false;
    i += sequence->length;
  }
  return true;
}

std::string utf8_rendering(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::optional<Sequence> sequence = sequence_at(bytes, i, true);
    if (!sequence || is_surrogate(sequence->code_point)) {
      append_utf8(text, 0xFFFD);
      i += sequence ? sequence->length : 1;
    } else {
      text.append(bytes.substr(i, sequence->length));
      i += sequence->length;
    }
  }
  return text;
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
  return utf8_from_utf16(std::u16string(native.begin(), native.end()));
#else
  if (!is_valid_utf8(native)) return std::nullopt;
  return native;
#endif
}

std::string path_bytes(const std::filesystem::path& path) {
#ifdef _WIN32
  // WTF-8: pairs as UTF-8 does, unpaired surrogates as if they were code points.
  const std::wstring& units = path.native();
  std::string bytes;
  bytes.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const std::uint32_t unit = units[i];
    const bool paired = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() &&
                        units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
    if (paired) {
      append_utf8(bytes, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00u));
      ++i;
    } else {
      append_utf8(bytes, unit);
    }
  }
  return bytes;
#else
  return path.native();
#endif
}

std::optional<std::filesystem::path> path_from_bytes(std::string_view bytes) {
  if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
#ifdef _WIN32
  std::wstring units;
  units.reserve(bytes.size());
  bool after_high_surrogate = false;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::optional<Sequence> sequence = sequence_at(bytes, i, true);
    if (!sequence) return std::nullopt;
    const std::uint32_t code_point = sequence->code_point;
    // A pair written as two surrogates is no WTF-8: the encoder writes pairs whole.
    const bool low = code_point >= 0xDC00 && code_point <= 0xDFFF;
    if (low && after_high_surrogate) return std::nullopt;
    after_high_surrogate = code_point >= 0xD800 && code_point <= 0xDBFF;
    if (code_point >= 0x10000) {
      units.push_back(static_cast<wchar_t>(0xD800 + ((code_point - 0x10000) >> 10)));
      units.push_back(static_cast<wchar_t>(0xDC00 + ((code_point - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<wchar_t>(code_point));
    }
    i += sequence->length;
  }
  return std::filesystem::path(std::move(units));
#else
  return std::filesystem::path(std::string(bytes));
#endif
}

std::optional<std::filesystem::path::string_type> file_name_extension(
    const std::filesystem::path::string_type& file_name) {
  using Native = std::filesystem::path::string_type;
  const auto dot = file_name.rfind(static_cast<Native::value_type>('.'));
  if (dot == Native::npos || dot == 0) return std::nullopt;
  if (file_name.size() == 2 && dot == 1 && file_name[0] == file_name[1]) return std::nullopt;  // ".."
  return file_name.substr(dot + 1);
}

}  // namespace zelvo::platform
