#pragma once

#include <cstddef>

namespace zelvo::platform {

// Asks the system to back the untouched memory [data, data + bytes) with huge
// pages where it can, before it is first written. A decoded sample fills tens of
// megabytes of fresh memory, and on Linux the page faults and the zeroing of
// 4 KiB pages cost more than the decoding itself. Only a hint: where the system
// has no such pages, or refuses, nothing changes.
void prefer_huge_pages(void* data, std::size_t bytes);

}  // namespace zelvo::platform
