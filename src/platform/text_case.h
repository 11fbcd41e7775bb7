#pragma once

#include <string>
#include <string_view>

namespace zelvo::platform {

// Full Unicode upper-casing of UTF-8 text ("straße" -> "STRASSE"), independent of
// the user's locale. Text that is not valid UTF-8 comes back unchanged.
std::string upper_case(std::string_view utf8);

}  // namespace zelvo::platform
