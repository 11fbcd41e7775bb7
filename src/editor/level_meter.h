#pragma once

#include "editor/geometry.h"
#include "editor/palette.h"

namespace zelvo::editor {

inline constexpr int kMeterSegments = 28;

// How many segments a linear peak level lights: -60 dB and below none, 0 dB 27,
// +3 dB and above all 28.
int lit_meter_segments(float level);

// Segment `k` (0 at the bottom): unlit, or green, amber, red going up.
Rgba meter_segment_colour(int k, bool lit);

// Segment `k` of column 0 (left channel) or 1 (right channel) in the meter area.
Rect meter_segment(const Rect& meter, int column, int k);

}  // namespace zelvo::editor
