#include "platform/memory_hints.h"

namespace zelvo::platform {

// Large pages on Windows need a privilege that users do not hold.
void prefer_huge_pages(void*, std::size_t) {}

}  // namespace zelvo::platform
