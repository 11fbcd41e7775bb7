#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo {

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// UTF-8 form of UTF-16 text; nothing when it holds an unpaired surrogate.
std::optional<std::string> utf8_from_utf16(std::u16string_view text);

// The native form of a path (bytes on POSIX, UTF-16 on Windows) as UTF-8 text, or
// nothing when it is not valid Unicode.
std::optional<std::string> native_path_text(const std::filesystem::path::string_type& native);

// The extension of a file name: the text after its last dot. A name without a dot,
// one whose only dot is its first character, and ".." have none.
std::optional<std::filesystem::path::string_type> file_name_extension(
    const std::filesystem::path::string_type& file_name);

}  // namespace zelvo
