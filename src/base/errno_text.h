#pragma once

#include <string>

namespace zelvo::base {

// The C library's text for an errno value ("No such file or directory").
std::string errno_text(int error);

}  // namespace zelvo::base
