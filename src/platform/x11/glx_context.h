#pragma once

#include <GL/glx.h>

namespace zelvo::platform {

// A double-buffered RGBA framebuffer configuration for windows of `screen`,
// preferring a 24-bit visual (a 32-bit one would let a compositor show through).
// Null when the server has no GLX 1.3 or no such configuration. The visual is
// the caller's to XFree.
struct GlxFramebuffer {
  GLXFBConfig config = nullptr;
  XVisualInfo* visual = nullptr;
};
GlxFramebuffer choose_framebuffer(Display* display, int screen);

// An OpenGL 3.3 core profile context, or null when the server cannot give one.
GLXContext create_core_context(Display* display, int screen, GLXFBConfig config);

// Swap interval 0: a swap never waits for vertical sync, since the host's GUI
// thread is shared with every other plug-in. Needs the context current.
void disable_vsync(Display* display, int screen, GLXDrawable drawable);

// The GL context that was current before ours, given back afterwards, so that a
// host drawing with GL on the same thread keeps its own.
class PreviousGlContext {
 public:
  void save();
  // Makes the saved context current again, or none (on `ours`) when there was none.
  void restore(Display* ours);

 private:
  Display* display_ = nullptr;
  GLXDrawable draw_ = None;
  GLXDrawable read_ = None;
  GLXContext context_ = nullptr;
};

}  // namespace zelvo::platform
