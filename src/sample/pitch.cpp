#include "sample/pitch.h"

namespace zelvo {

std::optional<PitchInfo> detect_pitch(const std::vector<float>&, const std::vector<float>&, float) {
  return std::nullopt;  // placeholder
}

}  // namespace zelvo
