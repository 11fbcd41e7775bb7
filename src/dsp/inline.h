#pragma once

// For the helpers of the per-sample path that the compiler would otherwise
// leave as calls.
#if defined(_MSC_VER)
#define ZELVO_INLINE __forceinline
#else
#define ZELVO_INLINE inline __attribute__((always_inline))
#endif
