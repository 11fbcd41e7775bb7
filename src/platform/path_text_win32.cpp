#include "platform/path_text.h"

#include <utility>

#include "base/ascii.h"
#include "base/utf.h"

namespace zelvo::platform {

std::optional<std::string> native_path_text(const std::filesystem::path::string_type& native) {
  return base::utf8_of_utf16(std::wstring_view(native), base::UnpairedSurrogate::Refused);
}

std::string path_bytes(const std::filesystem::path& path) {
  // WTF-8: pairs as UTF-8 does, unpaired surrogates as if they were code points.
  return *base::utf8_of_utf16(std::wstring_view(path.native()), base::UnpairedSurrogate::Kept);
}

std::string local_path_of_uri_path(std::string path) {
  // "/C:/a": the drive goes first.
  if (path.size() >= 3 && path[2] == ':' && base::is_ascii_letter(path[1])) path.erase(0, 1);
  return path;
}

std::optional<std::filesystem::path> path_from_bytes(std::string_view bytes) {
  if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
  std::wstring units;
  units.reserve(bytes.size());
  bool after_high_surrogate = false;
  wchar_t pair[2];
  for (std::size_t i = 0; i < bytes.size();) {
    const std::optional<base::Utf8Sequence> sequence = base::utf8_sequence_at(bytes, i);
    if (!sequence || !base::is_shortest_form(*sequence)) return std::nullopt;
    const char32_t code_point = sequence->code_point;
    // A pair written as two surrogates is no WTF-8: the encoder writes pairs whole.
    if (base::is_low_surrogate(code_point) && after_high_surrogate) return std::nullopt;
    after_high_surrogate = base::is_high_surrogate(code_point);
    units.append(pair, base::encode_utf16(code_point, pair));
    i += sequence->length;
  }
  return std::filesystem::path(std::move(units));
}

}  // namespace zelvo::platform
