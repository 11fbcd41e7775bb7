#pragma once

#include <cstdint>

namespace zelvo::test {

// The frames put on the screen, counted by their swaps: the test program defines
// glXSwapBuffers itself, counts and hands the call on to the GL library. The
// window code linked into the program calls it directly; plug-ins the program
// loads find it first too, when the program exports it (--export-dynamic-symbol).
int swaps_of(std::uintptr_t drawable);

}  // namespace zelvo::test
