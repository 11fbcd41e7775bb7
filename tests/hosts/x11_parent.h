#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "hosts/pixel_box.h"
#include "window/x_host.h"

namespace zelvo::test {

// How many pixels of this colour lie in the rectangle [left, right) × [top, bottom).
int count(const Screenshot& shot, Rgb colour, int left, int top, int right, int bottom);
// The bounding box of the pixels of this colour in the rectangle, if any.
std::optional<PixelBox> find(const Screenshot& shot, Rgb colour, int left, int top, int right,
                             int bottom);

// The window a test host makes for a plug-in's editor to sit in, as a DAW makes
// one: on a display connection of its own, at (x, y) of the screen (there is no
// window manager under Xvfb), mapped before it is handed over.
class X11Parent {
 public:
  X11Parent(unsigned width, unsigned height, int x = 0, int y = 0);
  ~X11Parent();
  X11Parent(const X11Parent&) = delete;
  X11Parent& operator=(const X11Parent&) = delete;

  std::uintptr_t window() const { return window_; }
  int x() const { return x_; }
  int y() const { return y_; }

  void resize(unsigned width, unsigned height);
  // As a host closes its plug-in window by hiding it (Ardour does), keeping the
  // editor in it, and opens it again.
  void set_mapped(bool mapped);
  // The window goes, as when a host destroys it before it closes the editor.
  void destroy();
  // The windows the plug-in has made in it, and whether one of them can be seen
  // (it and every window above it mapped).
  std::vector<std::uintptr_t> children() const;
  bool viewable(std::uintptr_t child) const;
  // What it shows, the editor's pixels included; none once it is destroyed.
  std::optional<Screenshot> screenshot() const;

 private:
  XHost host_;
  Window window_;
  int x_;
  int y_;
};

}  // namespace zelvo::test
