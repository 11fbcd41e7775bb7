/*
 * Sets up OpenGL on a window's device context and swaps contexts on the calling thread. Creation
 * goes from pixel format to legacy context to core context, each step needing the one before. The
 * save and restore pair works apart from it: restore gives back what the latest save recorded.
 */
#include "platform/win32/wgl_context.h"

namespace zelvo::platform {
namespace {

// From WGL_ARB_create_context and WGL_ARB_create_context_profile.
constexpr int kContextMajorVersion = 0x2091;
constexpr int kContextMinorVersion = 0x2092;
constexpr int kContextProfileMask = 0x9126;
constexpr int kContextCoreProfileBit = 0x0001;

using CreateContextAttribs = HGLRC(WINAPI*)(HDC, HGLRC, const int*);
using SwapInterval = BOOL(WINAPI*)(int);

bool set_pixel_format(HDC device) {
  PIXELFORMATDESCRIPTOR wanted{};
  wanted.nSize = sizeof wanted;
  wanted.nVersion = 1;
  wanted.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  wanted.iPixelType = PFD_TYPE_RGBA;
  wanted.cColorBits = 24;
  wanted.cAlphaBits = 8;
  wanted.iLayerType = PFD_MAIN_PLANE;
  const int format = ChoosePixelFormat(device, &wanted);
  // The format chosen is the nearest match, not necessarily an exact one; 0 means failure.
  return format != 0 && SetPixelFormat(device, format, &wanted);
}

// wglGetProcAddress answers 1, 2, 3 or -1 for what it does not know on some drivers.
template <typename Function>
Function gl_function(const char* name) {
  const PROC found = wglGetProcAddress(name);
  const auto value = reinterpret_cast<INT_PTR>(found);
  // Signed comparison puts -1 in range along with 0, the ordinary failure, so 2 gives null while a
  // real address passes.
  if (value >= -1 && value <= 3) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(found));
}

}  // namespace

HGLRC create_core_context(HDC device) {
  if (!set_pixel_format(device)) return nullptr;
  const HGLRC legacy = wglCreateContext(device);
  if (legacy == nullptr) return nullptr;
  HGLRC core = nullptr;
  // The lookup needs a current context, hence the legacy one first.
  if (wglMakeCurrent(device, legacy)) {
    const auto create = gl_function<CreateContextAttribs>("wglCreateContextAttribsARB");
    const int attributes[] = {
        kContextMajorVersion,   3, kContextMinorVersion, 3, kContextProfileMask,
        kContextCoreProfileBit, 0};
    if (create != nullptr) core = create(device, nullptr, attributes);
  }
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(legacy);
  if (core == nullptr) return nullptr;
  if (wglMakeCurrent(device, core)) {
    // The interval applies to the current context, so the core one is bound briefly; if that
    // fails, it is still returned.
    if (const auto interval = gl_function<SwapInterval>("wglSwapIntervalEXT")) interval(0);
  }
  wglMakeCurrent(nullptr, nullptr);
  return core;
}

void PreviousGlContext::save() {
  device_ = wglGetCurrentDC();
  context_ = wglGetCurrentContext();
}

void PreviousGlContext::restore() {
  // When rebinding fails, fall through so that ours does not stay current.
  if (context_ != nullptr && wglMakeCurrent(device_, context_)) return;
  wglMakeCurrent(nullptr, nullptr);
}

}  // namespace zelvo::platform
