#include "hosts/x11_parent.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>

namespace zelvo::test {

int Screenshot::count(Rgb colour, int left, int top, int right, int bottom) const {
  int n = 0;
  for (int y = std::max(top, 0); y < std::min(bottom, height); ++y) {
    for (int x = std::max(left, 0); x < std::min(right, width); ++x) n += at(x, y) == colour;
  }
  return n;
}

std::optional<Screenshot::Box> Screenshot::find(Rgb colour, int left, int top, int right,
                                                int bottom) const {
  std::optional<Box> box;
  for (int y = std::max(top, 0); y < std::min(bottom, height); ++y) {
    for (int x = std::max(left, 0); x < std::min(right, width); ++x) {
      if (!(at(x, y) == colour)) continue;
      if (!box) box = Box{x, y, x, y};
      box->left = std::min(box->left, x);
      box->top = std::min(box->top, y);
      box->right = std::max(box->right, x);
      box->bottom = std::max(box->bottom, y);
    }
  }
  return box;
}

X11Parent::X11Parent(unsigned width, unsigned height, int x, int y) : x_(x), y_(y) {
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) return;
  const int screen = DefaultScreen(display_);
  const Window window = XCreateSimpleWindow(display_, RootWindow(display_, screen), x, y, width,
                                            height, 0, 0, BlackPixel(display_, screen));
  XSelectInput(display_, window, StructureNotifyMask);
  XMapWindow(display_, window);
  // Handed over only once it is shown.
  for (XEvent event;;) {
    XNextEvent(display_, &event);
    if (event.type == MapNotify && event.xmap.window == window) break;
  }
  XSync(display_, False);
  window_ = window;
}

X11Parent::~X11Parent() {
  destroy();
  if (display_ != nullptr) XCloseDisplay(display_);
}

void X11Parent::resize(unsigned width, unsigned height) {
  if (window_ == 0) return;
  XResizeWindow(display_, window_, width, height);
  XSync(display_, False);
}

void X11Parent::destroy() {
  if (window_ == 0) return;
  XDestroyWindow(display_, window_);
  XSync(display_, False);
  window_ = 0;
}

std::vector<std::uintptr_t> X11Parent::children() {
  std::vector<std::uintptr_t> result;
  if (window_ == 0) return result;
  Window root = 0, parent = 0;
  Window* list = nullptr;
  unsigned count = 0;
  if (XQueryTree(display_, window_, &root, &parent, &list, &count) != 0) {
    result.assign(list, list + count);
    if (list != nullptr) XFree(list);
  }
  return result;
}

std::optional<Screenshot> X11Parent::screenshot() {
  if (window_ == 0) return std::nullopt;
  XSync(display_, False);
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display_, window_, &attributes) == 0) return std::nullopt;
  XImage* image = XGetImage(display_, window_, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  Screenshot shot;
  shot.width = attributes.width;
  shot.height = attributes.height;
  shot.pixels.reserve(static_cast<std::size_t>(shot.width * shot.height));
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      shot.pixels.push_back({static_cast<std::uint8_t>((pixel & image->red_mask) >> 16),
                             static_cast<std::uint8_t>((pixel & image->green_mask) >> 8),
                             static_cast<std::uint8_t>(pixel & image->blue_mask)});
    }
  }
  XDestroyImage(image);
  return shot;
}

bool X11Parent::save_png(const std::filesystem::path& path) const {
  if (window_ == 0) return false;
  const std::string command =
      "import -window " + std::to_string(window_) + " '" + path.string() + "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

bool xdotool(const std::string& arguments) {
  const std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace zelvo::test
