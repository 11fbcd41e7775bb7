#pragma once

// Windows only: UTF-8 and the system's UTF-16. What is not valid in one becomes
// U+FFFD in the other.

#include <string>
#include <string_view>

namespace zelvo::platform {

std::wstring wide_text(std::string_view utf8);
std::string utf8_text(std::wstring_view wide);

}  // namespace zelvo::platform
