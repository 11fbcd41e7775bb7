#pragma once

#include <cstddef>
#include <vector>

struct ImDrawData;

namespace zelvo::editor_host {

// A copy of everything that decides the picture of the frame on the screen: the
// display size and scale, and every draw list's commands (clip rectangles, texture
// ids, offsets, counts, callbacks), vertices and indices. A frame with the same
// draw data draws the same pixels (from the same textures), so it need not be
// presented again.
class PresentedFrame {
 public:
  // True when `frame` would draw exactly what the kept copy draws.
  bool same_as(const ImDrawData& frame) const;
  void keep(const ImDrawData& frame);
  // Nothing is kept: the next frame differs whatever it is.
  void forget() { bytes_.clear(); }

 private:
  std::vector<unsigned char> bytes_;
};

}  // namespace zelvo::editor_host
