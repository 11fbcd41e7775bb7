/*
 * Converts between paths and text where native paths are already bytes, so nothing is re-encoded
 * and only validity is checked.
 */
#include "platform/path_text.h"

#include "base/utf.h"

namespace zelvo::platform {

std::optional<std::string> native_path_text(const std::filesystem::path::string_type& native) {
  if (!base::is_valid_utf8(native)) return std::nullopt;
  return native;
}

std::string path_bytes(const std::filesystem::path& path) { return path.native(); }

std::string local_path_of_uri_path(std::string path) { return path; }

std::optional<std::filesystem::path> path_from_bytes(std::string_view bytes) {
  // System calls end a path at its first NUL, so the rest would be lost.
  if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
  return std::filesystem::path(std::string(bytes));
}

}  // namespace zelvo::platform
