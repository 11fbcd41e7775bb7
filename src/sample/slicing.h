#pragma once

#include <cstddef>
#include <vector>

#include "sample/slice_markers.h"

namespace zelvo::sample {

enum class ChopMode { Transient = 0, Beat16 = 1, Region8 = 2, Manual = 3 };

// The chop-mode button label, "CHOP: TRANSIENT" and so on.
const char* chop_mode_label(ChopMode mode);

// Onset markers from a 10 ms RMS envelope: 1 to 16 markers, the first 0.0.
SliceMarkers detect_transients(const std::vector<float>& left, const std::vector<float>& right,
                               float rate);

// `count` equal slices from `start` over start..end (1 to 16 markers).
SliceMarkers even_slices(float start, float end, std::size_t count);

}  // namespace zelvo::sample
