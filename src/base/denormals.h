#pragma once

// Flush-to-zero and denormals-are-zero for the audio thread's work, with round
// to nearest whatever the host set: the voices' feedback loops (filter, LED
// filter) decay toward zero and would otherwise spend long stretches in the slow
// subnormal range. The caller's floating-point control word is saved and put
// back, as both x86-64 calling conventions ask.

#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <xmmintrin.h>
#define ZELVO_HAS_MXCSR 1
#endif

namespace zelvo::base {

class DenormalsFlushed {
 public:
#if ZELVO_HAS_MXCSR
  // Every exception masked, round to nearest, flush-to-zero (bit 15) and
  // denormals-are-zero (bit 6): the same arithmetic whatever the host had set.
  static constexpr std::uint32_t kControl = 0x1F80u | 0x8000u | 0x0040u;

  DenormalsFlushed() : saved_(_mm_getcsr()) { _mm_setcsr(kControl); }
  ~DenormalsFlushed() { _mm_setcsr(saved_); }

  // The thread's control and status word (MXCSR), for tests that play a host.
  static std::uint32_t control_word() { return _mm_getcsr(); }
  static void set_control_word(std::uint32_t word) { _mm_setcsr(word); }
#else
  DenormalsFlushed() = default;
  ~DenormalsFlushed() = default;
  static std::uint32_t control_word() { return 0; }
  static void set_control_word(std::uint32_t) {}
#endif
  DenormalsFlushed(const DenormalsFlushed&) = delete;
  DenormalsFlushed& operator=(const DenormalsFlushed&) = delete;

 private:
#if ZELVO_HAS_MXCSR
  std::uint32_t saved_;
#endif
};

}  // namespace zelvo::base
