#pragma once

namespace zelvo::test {

// A pixel's colour, 8 bits a channel.
struct Rgb {
  unsigned r, g, b;
  friend bool operator==(Rgb, Rgb) = default;
};

// A rectangle of pixels, edges included.
struct PixelBox {
  int left, top, right, bottom;
};

}  // namespace zelvo::test
