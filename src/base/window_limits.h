#pragma once

#include <cstdint>

namespace zelvo::base {

// A size in physical (device) pixels.
struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The longest side of an editor's window in physical pixels: GL viewports are often
// limited to it (X windows to 32767).
inline constexpr std::uint32_t kLargestWindowSide = 16384;

}  // namespace zelvo::base
