#include "sample/slicing.h"

namespace zelvo {

const char* chop_mode_label(ChopMode) { return "CHOP: TRANSIENT"; }  // placeholder

SliceMarkers detect_transients(const std::vector<float>&, const std::vector<float>&, float) {
  return {0.0f};  // placeholder
}

SliceMarkers even_slices(float start, float, std::size_t) { return {start}; }  // placeholder

}  // namespace zelvo
