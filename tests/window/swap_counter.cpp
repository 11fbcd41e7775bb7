#include "window/swap_counter.h"

#include <GL/glx.h>
#include <dlfcn.h>

#include <map>
#include <mutex>

namespace zelvo::test {
namespace {

std::mutex& counts_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<std::uintptr_t, int>& counts() {
  static std::map<std::uintptr_t, int> counts;
  return counts;
}

}  // namespace

int swaps_of(std::uintptr_t drawable) {
  const std::lock_guard lock(counts_mutex());
  const auto found = counts().find(drawable);
  return found != counts().end() ? found->second : 0;
}

}  // namespace zelvo::test

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
  using Swap = void (*)(Display*, GLXDrawable);
  static const auto gl_swap = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
  {
    const std::lock_guard lock(zelvo::test::counts_mutex());
    ++zelvo::test::counts()[drawable];
  }
  if (gl_swap != nullptr) gl_swap(display, drawable);
}
