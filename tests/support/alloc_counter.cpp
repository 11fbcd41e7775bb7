#include "support/alloc_counter.h"

#include <cstdlib>
#include <new>

#ifdef _WIN32
#include <windows.h>

#include <atomic>
#include <cstdint>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZELVO_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZELVO_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef ZELVO_COUNT_ALLOCATIONS
#define ZELVO_COUNT_ALLOCATIONS 1
#endif

namespace {
#ifdef _WIN32
// A number per thread in one of the system's TLS slots: thread_local is emulated
// here and allocates through malloc on a thread's first use, which would count and
// call itself. The slot is made on the first write (by a scope); until then every
// thread reads 0.
class ThreadNumber {
 public:
  operator std::size_t() const {
    const DWORD slot = slot_.load(std::memory_order_acquire);
    if (slot == TLS_OUT_OF_INDEXES) return 0;
    const DWORD error = GetLastError();  // TlsGetValue clears it; malloc must not
    const auto value = reinterpret_cast<std::uintptr_t>(TlsGetValue(slot));
    SetLastError(error);
    return value;
  }
  ThreadNumber& operator=(std::size_t value) {
    TlsSetValue(made_slot(), reinterpret_cast<void*>(static_cast<std::uintptr_t>(value)));
    return *this;
  }
  ThreadNumber& operator++() { return *this = *this + 1; }

 private:
  DWORD made_slot() {
    DWORD slot = slot_.load(std::memory_order_acquire);
    if (slot != TLS_OUT_OF_INDEXES) return slot;
    const DWORD made = TlsAlloc();
    if (slot_.compare_exchange_strong(slot, made)) return made;
    TlsFree(made);  // another thread made one first
    return slot;
  }
  std::atomic<DWORD> slot_{TLS_OUT_OF_INDEXES};
};
ThreadNumber counting;
ThreadNumber allocation_count;
ThreadNumber free_count;
#else
thread_local bool counting = false;
thread_local std::size_t allocation_count = 0;
thread_local std::size_t free_count = 0;
#endif

#if ZELVO_COUNT_ALLOCATIONS
void note_allocation() {
  if (counting) ++allocation_count;
}
void note_free(void* pointer) {
  if (counting && pointer != nullptr) ++free_count;
}
#endif
}  // namespace

namespace zelvo::test {

AllocationScope::AllocationScope() {
  allocation_count = 0;
  free_count = 0;
  counting = true;
}
AllocationScope::~AllocationScope() { counting = false; }
std::size_t AllocationScope::allocations() const { return allocation_count; }
std::size_t AllocationScope::frees() const { return free_count; }
bool allocation_counting_available() { return ZELVO_COUNT_ALLOCATIONS != 0; }

}  // namespace zelvo::test

#if ZELVO_COUNT_ALLOCATIONS && !defined(_WIN32)
// glibc's own entry points, so that malloc and free made by any code (the C++
// runtime, C libraries) are seen as well as operator new.
extern "C" {
// NOLINTBEGIN(bugprone-reserved-identifier): these are glibc's names.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
// NOLINTEND(bugprone-reserved-identifier)

void* malloc(std::size_t size) {
  note_allocation();
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  note_allocation();
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, std::size_t size) {
  note_allocation();
  return __libc_realloc(pointer, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
  note_allocation();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  note_allocation();
  *out = __libc_memalign(alignment, size);
  return *out != nullptr ? 0 : 12;  // ENOMEM
}
void free(void* pointer) {
  note_free(pointer);
  __libc_free(pointer);
}
}

namespace {
void* aligned_allocation(std::size_t alignment, std::size_t size) {
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}
void aligned_free(void* p) { std::free(p); }
}  // namespace
#endif

#if ZELVO_COUNT_ALLOCATIONS && defined(_WIN32)
// The C runtime is a DLL: everything linked into this program (the C++ runtime, the
// C libraries) calls these, which count and forward to the runtime's own functions.
// Calls the runtime makes inside its DLL are not seen.
namespace {
template <typename Function>
Function crt_function(std::atomic<Function>& cached, const char* name) {
  Function function = cached.load(std::memory_order_relaxed);
  if (function == nullptr) {
#ifdef _UCRT
    const HMODULE crt = GetModuleHandleW(L"ucrtbase.dll");
#else
    const HMODULE crt = GetModuleHandleW(L"msvcrt.dll");
#endif
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(crt, name)));
    cached.store(function, std::memory_order_relaxed);
  }
  return function;
}
// Plain atomics, not function-local statics: their guards would allocate.
std::atomic<void* (*)(std::size_t)> crt_malloc{nullptr};
std::atomic<void* (*)(std::size_t, std::size_t)> crt_calloc{nullptr};
std::atomic<void* (*)(void*, std::size_t)> crt_realloc{nullptr};
std::atomic<void (*)(void*)> crt_free{nullptr};

void* aligned_allocation(std::size_t alignment, std::size_t size) {
  note_allocation();
  return _aligned_malloc(size, alignment);
}
void aligned_free(void* p) {
  note_free(p);
  _aligned_free(p);
}
}  // namespace

extern "C" {
void* malloc(std::size_t size) {
  note_allocation();
  return crt_function(crt_malloc, "malloc")(size);
}
void* calloc(std::size_t count, std::size_t size) {
  note_allocation();
  return crt_function(crt_calloc, "calloc")(count, size);
}
void* realloc(void* pointer, std::size_t size) {
  note_allocation();
  return crt_function(crt_realloc, "realloc")(pointer, size);
}
void free(void* pointer) {
  note_free(pointer);
  crt_function(crt_free, "free")(pointer);
}
}
#endif

#if ZELVO_COUNT_ALLOCATIONS
// operator new/delete go through malloc/free above, so they are counted there.
void* operator new(std::size_t size) {
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  if (void* p = aligned_allocation(static_cast<std::size_t>(alignment), size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return operator new(size, alignment);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { aligned_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { aligned_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { aligned_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { aligned_free(p); }
#endif
