#pragma once

#include <cstddef>

namespace zelvo::test {

// Counts the heap allocations and frees the calling thread makes while an
// AllocationScope is alive (operator new/delete and malloc/free alike).
class AllocationScope {
 public:
  AllocationScope();
  ~AllocationScope();
  AllocationScope(const AllocationScope&) = delete;
  AllocationScope& operator=(const AllocationScope&) = delete;

  std::size_t allocations() const;
  std::size_t frees() const;
};

// False in sanitizer builds, whose runtimes own the allocator.
bool allocation_counting_available();

}  // namespace zelvo::test
