#pragma once

// Windows only: files found beside the test program (the build tree's own paths
// are those of the machine that cross-built it).

#include <string>
#include <string_view>

#include "base/utf.h"

namespace zelvo::test {

// UTF-8 and the system's UTF-16, for the tests' own calls into the system.
inline std::wstring wide_text(std::string_view utf8) { return base::utf16_of_utf8<wchar_t>(utf8); }
inline std::string utf8_text(std::wstring_view wide) {
  return *base::utf8_of_utf16(wide, base::UnpairedSurrogate::Replaced);
}

// `relative` (UTF-8, with / or \) resolved against the folder of the running
// program, as UTF-8. The text lives as long as the program.
const char* beside_program(const char* relative);

}  // namespace zelvo::test
