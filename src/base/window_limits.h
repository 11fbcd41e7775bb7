#pragma once

#include <algorithm>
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

// A size a window takes: each side at least 1 pixel and at most kLargestWindowSide.
constexpr PixelSize window_size(PixelSize size) {
  return {std::clamp<std::uint32_t>(size.width, 1, kLargestWindowSide),
          std::clamp<std::uint32_t>(size.height, 1, kLargestWindowSide)};
}

}  // namespace zelvo::base
