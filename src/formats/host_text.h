#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvo::formats {

// Copies `text` into a host's fixed buffer of `size` bytes, NUL-terminated, cut
// short at a UTF-8 character boundary when it does not fit. Nothing for size 0.
void copy_to_host(std::string_view text, char* out, std::size_t size);

// UTF-8 to UTF-16 into a host's fixed buffer of `size` units, NUL-terminated and
// cut short at a character boundary. Malformed bytes become U+FFFD.
void copy_to_host_utf16(std::string_view text, char16_t* out, std::size_t size);

// A NUL-terminated UTF-16 text of at most `max_units` units as UTF-8; unpaired
// surrogates become U+FFFD.
std::string utf16_to_utf8(const char16_t* text, std::size_t max_units);

#ifdef _WIN32
// The same for the VST3 SDK's UTF-16 on Windows, which is wchar_t (16 bits there).
void copy_to_host_utf16(std::string_view text, wchar_t* out, std::size_t size);
std::string utf16_to_utf8(const wchar_t* text, std::size_t max_units);
#endif

}  // namespace zelvo::formats
