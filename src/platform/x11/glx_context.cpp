/*
 * Prepares OpenGL on an X11 connection and lends the thread's current context back and forth. The
 * framebuffer choice comes first, since its configuration is what the core context is created
 * from; turning off vsync then needs a drawable. Each step that relies on an extension checks the
 * screen's list before looking up the function. Save and restore bracket the use of our context.
 */
#include "platform/x11/glx_context.h"

#include <cstring>
#include <string_view>

namespace zelvo::platform {
namespace {

// Compares whole space-separated names. A plain substring search would find GLX_ARB_create_context
// inside GLX_ARB_create_context_profile and report it when just the longer name is listed.
bool has_extension(Display* display, int screen, std::string_view name) {
  const char* list = glXQueryExtensionsString(display, screen);
  if (list == nullptr) return false;
  std::string_view rest(list);
  while (!rest.empty()) {
    const std::size_t end = rest.find(' ');
    if (rest.substr(0, end) == name) return true;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

// A non-null result does not prove support, because GLX may return a stub for an unknown name;
// callers check the extension first.
template <typename Function>
Function proc(const char* name) {
  return reinterpret_cast<Function>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

}  // namespace

GlxFramebuffer choose_framebuffer(Display* display, int screen) {
  int error_base = 0;
  int event_base = 0;
  int major = 0;
  int minor = 0;
  if (!glXQueryExtension(display, &error_base, &event_base)) return {};
  // Framebuffer configurations arrived with GLX 1.3: 1.2 is turned down, 1.4 and 2.0 pass.
  if (!glXQueryVersion(display, &major, &minor) || major < 1 || (major == 1 && minor < 3)) {
    return {};
  }
  const int attributes[] = {GLX_X_RENDERABLE,
                            True,
                            GLX_DRAWABLE_TYPE,
                            GLX_WINDOW_BIT,
                            GLX_RENDER_TYPE,
                            GLX_RGBA_BIT,
                            GLX_X_VISUAL_TYPE,
                            GLX_TRUE_COLOR,
                            GLX_RED_SIZE,
                            8,
                            GLX_GREEN_SIZE,
                            8,
                            GLX_BLUE_SIZE,
                            8,
                            GLX_DOUBLEBUFFER,
                            True,
                            None};
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(display, screen, attributes, &count);
  if (configs == nullptr) return {};
  GlxFramebuffer chosen;
  for (int i = 0; i < count; ++i) {
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, configs[i]);
    if (visual == nullptr) continue;
    // The first configuration with a visual is kept until one of depth 24 replaces it, and that
    // one stays. Depths 32, 24, 24 give the second.
    const bool better =
        chosen.visual == nullptr || (chosen.visual->depth != 24 && visual->depth == 24);
    if (better) {
      if (chosen.visual != nullptr) XFree(chosen.visual);
      chosen = {configs[i], visual};
    } else {
      XFree(visual);
    }
  }
  // Frees the array, not the configurations it lists, so the chosen handle stays valid. The chosen
  // visual is now the caller's to free with XFree.
  XFree(configs);
  return chosen;
}

GLXContext create_core_context(Display* display, int screen, GLXFBConfig config) {
  if (!has_extension(display, screen, "GLX_ARB_create_context") ||
      !has_extension(display, screen, "GLX_ARB_create_context_profile")) {
    return nullptr;
  }
  using CreateContext = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);
  const auto create = proc<CreateContext>("glXCreateContextAttribsARB");
  if (create == nullptr) return nullptr;
  const int attributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB,
                            3,
                            GLX_CONTEXT_MINOR_VERSION_ARB,
                            3,
                            GLX_CONTEXT_PROFILE_MASK_ARB,
                            GLX_CONTEXT_CORE_PROFILE_BIT_ARB,
                            None};
  GLXContext context = create(display, config, nullptr, True, attributes);
  // A refusal also comes as an X error, which the connection's handler swallows.
  XSync(display, False);
  return context;
}

void disable_vsync(Display* display, int screen, GLXDrawable drawable) {
  if (has_extension(display, screen, "GLX_EXT_swap_control")) {
    using SwapInterval = void (*)(Display*, GLXDrawable, int);
    // This variant names its drawable. If the lookup gives null, control falls through to the MESA
    // one.
    if (const auto set = proc<SwapInterval>("glXSwapIntervalEXT")) {
      set(display, drawable, 0);
      return;
    }
  }
  if (has_extension(display, screen, "GLX_MESA_swap_control")) {
    using SwapInterval = int (*)(unsigned int);
    // Takes no drawable: it acts on the current context, so ours must be current by now.
    if (const auto set = proc<SwapInterval>("glXSwapIntervalMESA")) set(0);
  }
}

void PreviousGlContext::save() {
  context_ = glXGetCurrentContext();
  display_ = context_ != nullptr ? glXGetCurrentDisplay() : nullptr;
  draw_ = context_ != nullptr ? glXGetCurrentDrawable() : None;
  read_ = context_ != nullptr ? glXGetCurrentReadDrawable() : None;
}

void PreviousGlContext::restore(Display* ours) {
  // A context saved from our own connection is not rebound; the thread is left with none.
  if (context_ != nullptr && display_ != nullptr && display_ != ours) {
    glXMakeContextCurrent(display_, draw_, read_, context_);
  } else {
    glXMakeContextCurrent(ours, None, None, nullptr);
  }
  // Forgotten after one use, so a second restore without a save just releases the current context.
  context_ = nullptr;
  display_ = nullptr;
}

}  // namespace zelvo::platform
