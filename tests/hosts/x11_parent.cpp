/*
 * Provides a parent window on its own X connection and measures coloured areas in pictures of it.
 * `count` and `find` share one clipped pixel scan and differ only in what they do with each match.
 * Calls that change the window wait for the server before returning, so a test can look at the
 * result straight away. After `destroy`, `window_` is None, and resizing, mapping, listing
 * children and taking screenshots become harmless no-ops or return nothing.
 */
#include "hosts/x11_parent.h"

#include <algorithm>

namespace zelvo::test {
namespace {

// Calls `visit(x, y)` for the pixels of this colour in the rectangle.
template <typename Visit>
void each_pixel_of(const Screenshot& shot, Rgb colour, int left, int top, int right, int bottom,
                   Visit&& visit) {
  // Signed sizes let the bounds be compared with negative coordinates. In a 100-pixel-wide shot,
  // left = -5 and right = 120 scan x from 0 to 99; an inverted rectangle visits nothing.
  const int width = static_cast<int>(shot.width()), height = static_cast<int>(shot.height());
  for (int y = std::max(top, 0); y < std::min(bottom, height); ++y) {
    for (int x = std::max(left, 0); x < std::min(right, width); ++x) {
      if (shot.at(static_cast<unsigned>(x), static_cast<unsigned>(y)) == colour) visit(x, y);
    }
  }
}

}  // namespace

int count(const Screenshot& shot, Rgb colour, int left, int top, int right, int bottom) {
  int n = 0;
  each_pixel_of(shot, colour, left, top, right, bottom, [&n](int, int) { ++n; });
  return n;
}

std::optional<PixelBox> find(const Screenshot& shot, Rgb colour, int left, int top, int right,
                             int bottom) {
  std::optional<PixelBox> box;
  each_pixel_of(shot, colour, left, top, right, bottom, [&box](int x, int y) {
    // The first match seeds a one-pixel box that later ones stretch. All edges are inclusive:
    // matches at x = 3 and x = 7 give left 3 and right 7, five pixels wide.
    if (!box) box = PixelBox{x, y, x, y};
    box->left = std::min(box->left, x);
    box->top = std::min(box->top, y);
    box->right = std::max(box->right, x);
    box->bottom = std::max(box->bottom, y);
  });
  return box;
}

// `host_` is declared before `window_`, so the connection exists by the time `make_parent` uses
// it; that member order must stay.
X11Parent::X11Parent(unsigned width, unsigned height, int x, int y)
    : window_(host_.make_parent(x, y, width, height)), x_(x), y_(y) {}

X11Parent::~X11Parent() { destroy(); }

void X11Parent::resize(unsigned width, unsigned height) {
  if (window_ == None) return;
  XResizeWindow(host_.display(), window_, width, height);
  // Xlib buffers requests. This sends them and waits until the server has handled them; False
  // keeps queued events.
  XSync(host_.display(), False);
}

void X11Parent::set_mapped(bool mapped) {
  if (window_ == None) return;
  if (mapped) {
    XMapWindow(host_.display(), window_);
  } else {
    // Unmapping the parent leaves the children's own mapped state alone, so they reappear when it
    // is mapped again.
    XUnmapWindow(host_.display(), window_);
  }
  XSync(host_.display(), False);
}

void X11Parent::destroy() {
  if (window_ == None) return;
  host_.destroy(window_);
  window_ = None;
}

std::vector<std::uintptr_t> X11Parent::children() const {
  if (window_ == None) return {};
  const std::vector<Window> found = host_.children(window_);
  return {found.begin(), found.end()};
}

bool X11Parent::viewable(std::uintptr_t child) const {
  XWindowAttributes attributes{};
  // The map state is read only if the query succeeded. A mapped child under a hidden parent
  // reports IsUnviewable and so yields false.
  return XGetWindowAttributes(host_.display(), static_cast<Window>(child), &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

std::optional<Screenshot> X11Parent::screenshot() const {
  if (window_ == None) return std::nullopt;
  return Screenshot(host_.display(), window_);
}

}  // namespace zelvo::test
