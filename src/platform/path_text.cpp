/*
 * Finds a file name's extension by its last dot.
 */
#include "platform/path_text.h"

namespace zelvo::platform {

std::optional<std::filesystem::path::string_type> file_name_extension(
    const std::filesystem::path::string_type& file_name) {
  using Native = std::filesystem::path::string_type;
  const auto dot = file_name.rfind(static_cast<Native::value_type>('.'));
  // "a.tar.gz" gives "gz" and ".profile" nothing; "name." gives an empty extension, not nullopt.
  if (dot == Native::npos || dot == 0) return std::nullopt;
  if (file_name.size() == 2 && dot == 1 && file_name[0] == file_name[1])
    return std::nullopt;  // ".."
  return file_name.substr(dot + 1);
}

}  // namespace zelvo::platform
