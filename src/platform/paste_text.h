#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::platform {

// Larger clipboard texts are dropped: a paste names a file, and a frame must not
// chew through megabytes.
inline constexpr std::size_t kMaxPasteBytes = std::size_t{1} << 20;

enum class TextEncoding { Utf8, Latin1 };

// The text a paste delivers for the clipboard's bytes: UTF-8 without NUL bytes
// (trailing NULs, which some owners send, are cut). Nothing for binary data,
// invalid UTF-8 or more than kMaxPasteBytes.
std::optional<std::string> paste_text_of(std::string_view bytes, TextEncoding encoding);

}  // namespace zelvo::platform
