/*
 * Sets the viewport to the full size and clears the colour buffer in the current context.
 */
#include "platform/gl/gl_frame.h"

#include <GL/gl.h>

namespace zelvo::platform {

void clear_frame(base::PixelSize size) {
  glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace zelvo::platform
