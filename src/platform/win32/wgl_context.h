#pragma once

#include <windows.h>

namespace zelvo::platform {

// Gives the window's device context a double-buffered RGBA pixel format and
// makes an OpenGL 3.3 core profile context for it (through a legacy context that
// is only there to find wglCreateContextAttribsARB). Swap interval 0 where the
// driver offers it: a swap never waits for vertical sync, since the host's GUI
// thread is shared with every other plug-in. Null when any step fails; no
// context is current afterwards.
HGLRC create_core_context(HDC device);

// The GL context that was current before ours, given back afterwards, so that a
// host drawing with GL on the same thread keeps its own.
class PreviousGlContext {
 public:
  void save();
  // Makes the saved context current again, or none when there was none.
  void restore();

 private:
  HDC device_ = nullptr;
  HGLRC context_ = nullptr;
};

}  // namespace zelvo::platform
