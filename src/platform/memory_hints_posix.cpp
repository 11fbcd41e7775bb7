/*
 * Rounds a range inward to page boundaries and passes it to madvise, whose result is ignored.
 */
#include "platform/memory_hints.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace zelvo::platform {

void prefer_huge_pages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
  // Whole pages inside the range only; smaller ranges would gain nothing.
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  if (data == nullptr || bytes < kHugePage) return;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // With 4096-byte pages, a begin of 5000 rounds up to 8192 and an end of 3000000 down to 2998272,
  // so edge pages shared with other data are left out.
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t last = (begin + bytes) / page * page;
  if (last <= first) return;
  madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

}  // namespace zelvo::platform
