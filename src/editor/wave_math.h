#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "editor/geometry.h"
#include "sample/slice_markers.h"

namespace zelvo::editor {

inline constexpr float kMaxZoom = 16.0f;

// The waveform view of one frame: the wave area left of the meter column and the
// visible window [K, E] of the sample.
struct WaveGeometry {
  Rect view;           // the whole view, meter included
  float meter_left;    // xm: where the meter column starts
  float visible;       // 1 / zoom
  float window_start;  // K
  float window_end;    // E

  float left() const { return view.x0; }
  float wave_width() const { return meter_left - view.x0; }
  Rect wave_area() const { return {view.x0, view.y0, meter_left, view.y1}; }
  Rect meter_area() const { return {meter_left, view.y0, view.x1, view.y1}; }
  // Sample fraction to x, and x to a sample fraction inside the window.
  float x_of(float fraction) const;
  float fraction_at(float x) const;
  bool shows(float fraction) const { return window_start <= fraction && fraction <= window_end; }
};

WaveGeometry wave_geometry(const Rect& view, float zoom, float view_offset);

// The MIDI handle: in the wave area's top right corner, as high as the slice hint.
inline Rect midi_handle_rect(const WaveGeometry& geometry) {
  return Rect::sized(geometry.meter_left - 8.0f - 52.0f, geometry.view.y0 + 8.0f, 52.0f, 18.0f);
}

struct ViewWindow {
  float zoom = 1.0f;
  float offset = 0.0f;
  friend bool operator==(const ViewWindow&, const ViewWindow&) = default;
};

// The offset limited so that the window stays inside the sample.
float limit_view_offset(float offset, float zoom);

// The wheel over the view: pans with Shift, else zooms about the pointer (the
// middle when there is none). `wheel` is in points; 0.01 or less does nothing.
ViewWindow wheel_view(ViewWindow view, float wheel, bool shift, std::optional<float> pointer_x,
                      const WaveGeometry& geometry);

// The zoom buttons and SHOW ALL.
ViewWindow zoom_in(ViewWindow view);
ViewWindow zoom_out(ViewWindow view);

// Start and end while dragged to `fraction`: each stays 0.01 clear of the other.
float dragged_start(float fraction, float end);
float dragged_end(float fraction, float start);

// Marker `index` (0 < index < count) dragged to `fraction`: 0.002 clear of its
// neighbours, the last one at most 0.998.
float dragged_marker(const sample::SliceMarkers& markers, std::size_t index, float fraction);

// The marker nearest to `pointer_x` within 8 points among those shown; the lower
// index on a tie.
std::optional<std::size_t> hovered_marker(const sample::SliceMarkers& markers,
                                          const WaveGeometry& geometry, float pointer_x);

// A marker added at `fraction` (kept inside 0.005..0.995, sorted in), or nothing
// when there are 16 already.
std::optional<sample::SliceMarkers> with_added_marker(const sample::SliceMarkers& markers,
                                                      float fraction);
// Marker `index` removed, or nothing for marker 0 or the last remaining one.
std::optional<sample::SliceMarkers> with_removed_marker(const sample::SliceMarkers& markers,
                                                        std::size_t index);

// The note a slice plays: 48 for the first, never above 127.
std::uint32_t slice_note(std::size_t index);
// "1·C3": the slice number and its note name (note 60 reads C4).
std::string marker_label(std::size_t index);
// The help line over the waveform in Slice mode.
std::string slice_hint_text(std::size_t selected_slice, std::size_t marker_count);

}  // namespace zelvo::editor
