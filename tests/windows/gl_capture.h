#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hosts/pixel_box.h"

namespace zelvo::test {

// What an OpenGL child window of this (Wine) program shows, read from the X
// server Wine draws into by a Unix program (capture_gl_window.sh).
class GlCapture {
 public:
  unsigned width() const { return width_; }
  unsigned height() const { return height_; }
  Rgb at(unsigned x, unsigned y) const;

  // The window of this size, or nothing when none was found. `wait` runs while
  // the capture is made (the host's message loop, say). The picture stays as
  // `unix_base`.png (a path of the Unix side), to be looked at.
  static std::optional<GlCapture> take(unsigned width, unsigned height,
                                       const std::string& unix_base,
                                       const std::function<void()>& wait);

 private:
  unsigned width_ = 0;
  unsigned height_ = 0;
  std::vector<std::uint8_t> rgb_;
};

// Pixels of this colour in [left, right) × [top, bottom).
int count(const GlCapture& shot, Rgb colour, int left, int top, int right, int bottom);

}  // namespace zelvo::test
