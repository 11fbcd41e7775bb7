#pragma once

// Windows only: UTF-8 and UTF-16 texts, and files found beside the test program
// (the build tree's own paths are those of the machine that cross-built it).

#include <string>
#include <string_view>

namespace zelvo::test {

std::wstring wide_text(std::string_view utf8);
std::string utf8_text(std::wstring_view wide);

// `relative` (UTF-8, with / or \) resolved against the folder of the running
// program, as UTF-8. The text lives as long as the program.
const char* beside_program(const char* relative);

}  // namespace zelvo::test
