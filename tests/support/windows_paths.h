#pragma once

// Windows only: files found beside the test program (the build tree's own paths
// are those of the machine that cross-built it).

#include "platform/windows_text.h"

namespace zelvo::test {

using platform::utf8_text;
using platform::wide_text;

// `relative` (UTF-8, with / or \) resolved against the folder of the running
// program, as UTF-8. The text lives as long as the program.
const char* beside_program(const char* relative);

}  // namespace zelvo::test
