#pragma once

namespace zelvo::test {

// A rectangle of pixels, edges included.
struct PixelBox {
  int left, top, right, bottom;
};

}  // namespace zelvo::test
