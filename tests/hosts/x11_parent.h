#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Xlib's own names stay out of the tests' namespace: only the display is named.
struct _XDisplay;

namespace zelvo::test {

struct Rgb {
  std::uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// What a window showed at one moment, its own pixels and its children's.
struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // row after row

  Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
  // How many pixels of this colour lie in the rectangle (clipped to the image).
  int count(Rgb colour, int left, int top, int right, int bottom) const;
  // The bounding box of the pixels of this colour in the rectangle, if any.
  struct Box {
    int left, top, right, bottom;  // inclusive
  };
  std::optional<Box> find(Rgb colour, int left, int top, int right, int bottom) const;
};

// A top-level window that a test host makes for a plug-in's editor to sit in, as
// a DAW makes one: on a display connection of its own, at the screen's top left
// (there is no window manager under Xvfb), mapped and shown before it is handed
// over.
class X11Parent {
 public:
  X11Parent(unsigned width, unsigned height, int x = 0, int y = 0);
  ~X11Parent();
  X11Parent(const X11Parent&) = delete;
  X11Parent& operator=(const X11Parent&) = delete;

  bool ok() const { return window_ != 0; }
  std::uintptr_t window() const { return window_; }
  int x() const { return x_; }
  int y() const { return y_; }

  void resize(unsigned width, unsigned height);
  // The window goes, as when a host destroys it before it closes the editor.
  void destroy();
  // The windows the plug-in has made in it.
  std::vector<std::uintptr_t> children();

  std::optional<Screenshot> screenshot();
  // A PNG of the window as a person would see it (ImageMagick's import).
  bool save_png(const std::filesystem::path& path) const;

 private:
  _XDisplay* display_ = nullptr;
  std::uintptr_t window_ = 0;
  int x_;
  int y_;
};

// Pointer and keys as a person uses them, through xdotool, in screen coordinates.
bool xdotool(const std::string& arguments);

}  // namespace zelvo::test
