/*
 * Turns errno values into text through generic_category, whose codes are POSIX errno.
 */
#include "base/errno_text.h"

#include <system_error>

namespace zelvo::base {

std::string errno_text(int error) { return std::generic_category().message(error); }

}  // namespace zelvo::base
