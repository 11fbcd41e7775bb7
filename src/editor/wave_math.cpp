/*
 * Does the arithmetic of the waveform view: positions on screen against fractions of the sample,
 * zooming and panning, and the limits for dragged lines and slice markers. The functions keep no
 * state; they take values and return new ones, and marker edits return a changed copy or nothing.
 * wave_geometry fixes the window for a frame, and the conversions and marker search work from it.
 */
#include "editor/wave_math.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zelvo::editor {

using sample::SliceMarkers;
using sample::kMaxSliceMarkers;

float WaveGeometry::x_of(float fraction) const {
  // Not limited: a fraction outside the window gives an x outside the wave area.
  return left() + (fraction - window_start) / visible * wave_width();
}

float WaveGeometry::fraction_at(float x) const {
  const float across = std::clamp((x - left()) / wave_width(), 0.0f, 1.0f);
  return std::clamp(across * visible + window_start, 0.0f, 1.0f);
}

WaveGeometry wave_geometry(const Rect& view, float zoom, float view_offset) {
  WaveGeometry geometry{};
  geometry.view = view;
  // The meter takes the last 18 points, but the wave keeps at least 120, so its width is never
  // zero as a divisor.
  geometry.meter_left = std::max(view.x0 + 120.0f, view.x1 - 18.0f);
  geometry.visible = 1.0f / zoom;
  geometry.window_start = std::clamp(view_offset, 0.0f, std::max(1.0f - geometry.visible, 0.0f));
  geometry.window_end = std::min(geometry.window_start + geometry.visible, 1.0f);
  return geometry;
}

float limit_view_offset(float offset, float zoom) {
  return std::clamp(offset, 0.0f, std::max(1.0f - 1.0f / zoom, 0.0f));
}

ViewWindow wheel_view(ViewWindow view, float wheel, bool shift, std::optional<float> pointer_x,
                      const WaveGeometry& geometry) {
  // Written as a negation so that a NaN is turned away too.
  if (!(std::fabs(wheel) > 0.01f)) return view;
  const float visible = 1.0f / view.zoom;
  float offset = 0.0f;
  if (shift) {
    // Scaled by the visible part, so a turn moves the picture equally far on screen at any zoom.
    offset = view.offset + wheel * -0.0015f * visible;
  } else {
    const float anchor =
        pointer_x ? std::clamp((*pointer_x - geometry.left()) / geometry.wave_width(), 0.0f, 1.0f)
                  : 0.5f;
    // From zoom 1 and offset 0, a wheel of 50 about the middle gives zoom 1.2 and offset 0.5 - 0.5
    // / 1.2 = 0.083, which leaves 0.5 in the middle.
    view.zoom =
        std::clamp(view.zoom * std::clamp(1.0f + wheel * 0.004f, 0.75f, 1.35f), 1.0f, kMaxZoom);
    // Keeps the sample point under the pointer where it was.
    offset = view.offset + visible * anchor - anchor / view.zoom;
  }
  view.offset = limit_view_offset(offset, view.zoom);
  return view;
}

// The offset needs no new limit, as a smaller window from the same start still fits.
ViewWindow zoom_in(ViewWindow view) {
  view.zoom = std::min(view.zoom * 1.5f, kMaxZoom);
  return view;
}

ViewWindow zoom_out(ViewWindow view) {
  view.zoom = std::max(view.zoom / 1.5f, 1.0f);
  // A wider window may not fit: zoom 2 at offset 0.5 becomes 1.33 at 0.25.
  view.offset = limit_view_offset(view.offset, view.zoom);
  return view;
}

float dragged_start(float fraction, float end) {
  return std::min(fraction, std::max(end - 0.01f, 0.0f));
}

float dragged_end(float fraction, float start) {
  return std::max(fraction, std::min(start + 0.01f, 1.0f));
}

float dragged_marker(const SliceMarkers& markers, std::size_t index, float fraction) {
  const float lo = markers[index - 1] + 0.002f;
  float hi = index + 1 < markers.size() ? markers[index + 1] - 0.002f : 0.998f;
  // Neighbours closer than 0.004 would put hi below lo, which std::clamp does not allow; the
  // marker then sits at lo.
  hi = std::max(hi, lo);
  return std::clamp(fraction, lo, hi);
}

std::optional<std::size_t> hovered_marker(const SliceMarkers& markers, const WaveGeometry& geometry,
                                          float pointer_x) {
  std::optional<std::size_t> nearest;
  // Doubles as the reach: a marker has to be strictly nearer than this.
  float nearest_distance = 8.0f;
  for (std::size_t j = 0; j < markers.size(); ++j) {
    if (!geometry.shows(markers[j])) continue;
    const float distance = std::fabs(pointer_x - geometry.x_of(markers[j]));
    if (distance < nearest_distance) {
      nearest = j;
      nearest_distance = distance;
    }
  }
  return nearest;
}

std::optional<SliceMarkers> with_added_marker(const SliceMarkers& markers, float fraction) {
  if (markers.size() >= kMaxSliceMarkers) return std::nullopt;
  const float marker = std::clamp(fraction, 0.005f, 0.995f);
  SliceMarkers added = markers;
  // Needs sorted markers and keeps them sorted.
  added.insert(std::upper_bound(added.begin(), added.end(), marker), marker);
  return added;
}

std::optional<SliceMarkers> with_removed_marker(const SliceMarkers& markers, std::size_t index) {
  if (index == 0 || index >= markers.size() || markers.size() < 2) return std::nullopt;
  SliceMarkers removed = markers;
  removed.erase(removed.begin() + static_cast<std::ptrdiff_t>(index));
  return removed;
}

std::uint32_t slice_note(std::size_t index) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(48 + index, 127));
}

std::string marker_label(std::size_t index) {
  static constexpr std::array<const char*, 12> names = {"C",  "C#", "D",  "D#", "E",  "F",
                                                        "F#", "G",  "G#", "A",  "A#", "B"};
  // Index 13 is note 61, which reads "14·C#4".
  const std::uint32_t note = slice_note(index);
  return std::to_string(index + 1) + "\u00B7" + names[note % 12] +
         std::to_string(static_cast<int>(note / 12) - 1);
}

std::string slice_hint_text(std::size_t selected_slice, std::size_t marker_count) {
  // Limited because the selection can outlast removed markers.
  const std::size_t shown = std::min(selected_slice + 1, std::max<std::size_t>(marker_count, 1));
  return "SLICE " + std::to_string(shown) + "/" + std::to_string(marker_count) +
         "  |  CLICK: PLAY \u00B7 DRAG: MOVE \u00B7 DBL-CLICK: ADD \u00B7 R-CLICK: DEL";
}

}  // namespace zelvo::editor
