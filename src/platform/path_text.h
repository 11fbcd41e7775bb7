#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::platform {

// The native form of a path (bytes on POSIX, UTF-16 on Windows) as UTF-8 text, or
// nothing when it is not valid Unicode.
std::optional<std::string> native_path_text(const std::filesystem::path::string_type& native);

// A path as "sample-path" keeps it, byte for byte: its native bytes on POSIX; on
// Windows its UTF-16 in WTF-8 (UTF-8 that also gives an unpaired surrogate the
// three bytes of its code point). Valid UTF-8 whenever the path is valid Unicode.
std::string path_bytes(const std::filesystem::path& path);

// The path those bytes name; nothing for a NUL byte (no path holds one) or, on
// Windows, for bytes that are no WTF-8.
std::optional<std::filesystem::path> path_from_bytes(std::string_view bytes);

// A file URI's decoded path as the system names the file: "/C:/a" is "C:/a" on
// Windows; elsewhere every path stays as it is.
std::string local_path_of_uri_path(std::string path);

// The extension of a file name: the text after its last dot. A name without a dot,
// one whose only dot is its first character, and ".." have none.
std::optional<std::filesystem::path::string_type> file_name_extension(
    const std::filesystem::path::string_type& file_name);

}  // namespace zelvo::platform
