/*
 * Maps a linear level to a number of lit segments, and a segment's index to its colour and its
 * place in the meter.
 */
#include "editor/level_meter.h"

#include <algorithm>
#include <cmath>

namespace zelvo::editor {

int lit_meter_segments(float level) {
  // Not-a-number reads as silence.
  const float floored = level > 0.00001f ? level : 0.00001f;
  // A level of 0.5 is about -6 dB, so 54 / 63 of 28 segments, rounded to 24.
  const float db = std::clamp(20.0f * std::log10(floored), -60.0f, 3.0f);
  const float share = std::clamp((db + 60.0f) / 63.0f, 0.0f, 1.0f);
  return static_cast<int>(std::round(share * static_cast<float>(kMeterSegments)));
}

Rgba meter_segment_colour(int k, bool lit) {
  if (!lit) return palette::button_fill;
  // With 28 segments, 21 to 25 take the accent colour and 26 and 27 the alert one.
  const float height = static_cast<float>(k) / static_cast<float>(kMeterSegments);
  if (height > 0.92f) return palette::alert;
  if (height > 0.72f) return palette::accent;
  return palette::signal;
}

Rect meter_segment(const Rect& meter, int column, int k) {
  const float width = (meter.width() - 4.0f) / 2.0f;
  const float x0 = meter.x0 + 1.5f + static_cast<float>(column) * (width + 1.0f);
  const float pitch = std::max(meter.height() - 4.0f, 16.0f) / static_cast<float>(kMeterSegments);
  // A meter 116 high has a pitch of 4: 2.5 of segment and 1.5 of gap.
  const float height = std::max(pitch - 1.5f, 1.0f);
  const float y1 = meter.y1 - 2.0f - static_cast<float>(k) * pitch;
  return {x0, y1 - height, x0 + width, y1};
}

}  // namespace zelvo::editor
