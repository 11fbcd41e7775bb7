/*
 * Draws the waveform with its meter, region lines, slice markers and overview strip, and handles
 * the pointer over them in the same pass. The wheel is applied first, so that drawing and hit
 * tests share the new window. A drag lives in the editor's UI state from frame to frame: it is
 * started with a target, moved, and stopped. Start and end are changed as parameter gestures,
 * while a marker edit publishes a whole new set of markers.
 */
#include "editor/wave_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "editor/level_meter.h"
#include "editor/midi_handle.h"
#include "editor/painter.h"
#include "editor/palette.h"
#include "editor/peak_window.h"
#include "editor/toolkit_input.h"
#include "editor/wave_math.h"
#include "instrument/sample_actions.h"

namespace zelvo::editor {

using dsp::PlayMode;
using instrument::SamplerParams;
using instrument::publish_with_slices;
using sample::SliceMarkers;

namespace {

constexpr float kGrabDistance = 10.0f;

void draw_meter(const Rect& meter, float left_level, float right_level) {
  fill_rect(meter, palette::meter_fill);
  const std::array<float, 2> levels = {left_level, right_level};
  for (int column = 0; column < 2; ++column) {
    const int lit = lit_meter_segments(levels[static_cast<std::size_t>(column)]);
    for (int k = 0; k < kMeterSegments; ++k) {
      fill_rect(meter_segment(meter, column, k), meter_segment_colour(k, k < lit));
    }
  }
}

void draw_peaks(const WaveGeometry& geometry, const PeakBins& peaks) {
  const Rect area = geometry.wave_area();
  fill_rect(area, palette::wave_fill);
  const float pitch = geometry.wave_width() / static_cast<float>(peaks.size());
  const float centre = area.centre_y();
  for (std::size_t i = 0; i < peaks.size(); ++i) {
    const float x0 = area.x0 + static_cast<float>(i) * pitch;
    // Bars leave a gap of 0.25 but are at least one point wide, so closely packed bars touch or
    // overlap instead of vanishing.
    const float x1 = std::max(x0 + 1.0f, x0 + pitch - 0.25f);
    // A peak of 1 fills 90 percent of the height, and silence still draws a line two points high.
    const float half = std::max(peaks[i] * area.height() * 0.45f, 1.0f);
    fill_rect({x0, centre - half, x1, centre + half}, palette::signal);
  }
}

// Where a start or end line is drawn: limited to the wave area.
float shown_line_x(float x, const WaveGeometry& geometry) {
  // A line scrolled out of the window lands exactly on an edge, and draw_wave_view compares with
  // the edges to leave it out.
  return x >= geometry.left() ? std::min(geometry.meter_left, x) : geometry.left();
}

void draw_markers(const WaveGeometry& geometry, const SliceMarkers& markers,
                  std::optional<std::size_t> hovered, const DragTarget& dragging) {
  const Rect& view = geometry.view;
  for (std::size_t j = 0; j < markers.size(); ++j) {
    if (!geometry.shows(markers[j])) continue;
    // An empty `hovered` equals no index, so without a hovered marker only the dragged one is lit.
    const Rgba colour = dragging.is_marker(j) || hovered == j ? palette::accent : palette::alert;
    const float x = geometry.x_of(markers[j]);
    vertical_line(x, view.y0, view.y1, 1.5f, colour);
    fill_rect({x - 3.5f, view.y0, x + 3.5f, view.y0 + 5.0f}, colour);
    text_left(marker_label(j), font_size::marker_label, colour, x + 4.0f, view.y1 - 10.0f);
  }
}

void draw_slice_hint(const WaveGeometry& geometry, std::size_t selected, std::size_t count) {
  const Rect& view = geometry.view;
  const Rect box = Rect::sized(view.x0 + 8.0f, view.y0 + 8.0f, 430.0f, 18.0f);
  fill_rect(box, palette::hint_box, 2.0f);
  outline_rect(box, palette::border, 2.0f);
  text_left(slice_hint_text(selected, count), font_size::hint, palette::text_dim, view.x0 + 14.0f,
            view.y0 + 17.0f);
}

// What a drag from `x` would move: a marker under it (never the first), else the
// start line near it, else the end line.
DragTarget grabbed_at(float x, std::optional<std::size_t> marker, float start_x, float end_x) {
  // Marker 0 falls through to the lines, so a start line lying on it can still be grabbed. Where
  // the start and end lines are both in reach, start wins.
  if (marker && *marker != 0) return DragTarget::slice_marker(*marker);
  if (std::fabs(x - start_x) < kGrabDistance) return DragTarget::start();
  if (std::fabs(x - end_x) < kGrabDistance) return DragTarget::end();
  return DragTarget::none();
}

void start_drag(const FrameView& view, const DragTarget& target) {
  EditorUiState& ui = view.ui;
  // Set even when nothing was grabbed, which makes the rest of that drag do nothing. For start and
  // end the gesture opened here stays open until stop_drag ends it.
  ui.drag_target = target;
  if (target.kind == DragTarget::Kind::Marker) ui.selected_slice = target.marker;
  if (target.kind == DragTarget::Kind::Start) view.gestures.begin_edit(view.params.start);
  if (target.kind == DragTarget::Kind::End) view.gestures.begin_edit(view.params.end);
}

void move_drag_target(const FrameView& view, const WaveGeometry& geometry, float x) {
  SamplerParams& params = view.params;
  // Held inside the visible window, so dragging past an edge stops at that edge and does not
  // scroll.
  const float fraction = geometry.fraction_at(x);
  const DragTarget& target = view.ui.drag_target;
  switch (target.kind) {
    case DragTarget::Kind::None:
      break;
    case DragTarget::Kind::Start:
      // The limit is taken from the end's present value on every move, so the two lines cannot
      // pass each other.
      view.gestures.set_normalized(params.start, params.start.plain_to_normalized(
                                                     dragged_start(fraction, params.end.value())));
      break;
    case DragTarget::Kind::End:
      view.gestures.set_normalized(
          params.end, params.end.plain_to_normalized(dragged_end(fraction, params.start.value())));
      break;
    case DragTarget::Kind::Marker: {
      const SliceMarkers& markers = view.sample.slices();
      // Checked on each move, because the set of markers may have become smaller since the drag
      // began. Index 0 has no left neighbour for dragged_marker to read.
      if (target.marker == 0 || target.marker >= markers.size()) break;
      SliceMarkers moved = markers;
      // The limits come from the neighbours in the current set; the change goes into a copy, which
      // is then published whole.
      moved[target.marker] = dragged_marker(markers, target.marker, fraction);
      publish_with_slices(view.sample, std::move(moved), view.slot);
      break;
    }
  }
}

void stop_drag(const FrameView& view) {
  // Takes the target and clears it in one step, so the gesture ended is the one start_drag began.
  // Without a target, or with a marker, there is no gesture to end.
  const DragTarget target = std::exchange(view.ui.drag_target, DragTarget::none());
  if (target.kind == DragTarget::Kind::Start) view.gestures.end_edit(view.params.start);
  if (target.kind == DragTarget::Kind::End) view.gestures.end_edit(view.params.end);
}

void edit_slices(const FrameView& view, const Interaction& facts, const WaveGeometry& geometry,
                 std::optional<std::size_t> hovered) {
  const SliceMarkers& markers = view.sample.slices();
  // A click on a marker both selects its slice and plays its note; a click elsewhere changes
  // nothing here.
  if (facts.clicked && hovered) {
    view.ui.selected_slice = *hovered;
    view.preview(slice_note(*hovered));
  }
  if (facts.double_clicked && facts.position) {
    // Empty when the set is full, and then nothing is published.
    if (auto added = with_added_marker(markers, geometry.fraction_at(facts.position->x))) {
      publish_with_slices(view.sample, std::move(*added), view.slot);
    }
  }
  if (facts.secondary_clicked && hovered) {
    // Empty for the first marker, so a secondary click on it has no effect.
    if (auto removed = with_removed_marker(markers, *hovered)) {
      publish_with_slices(view.sample, std::move(*removed), view.slot);
    }
  }
}

void draw_overview_strip(const FrameView& view, const Rect& strip, const WaveGeometry& shown) {
  const Interaction facts = interact("overview", strip, Sense::ClickAndDrag);
  EditorUiState& ui = view.ui;
  const bool pointed = facts.drag_started || facts.dragged || facts.clicked;
  // At a zoom of about 1 the whole sample is visible and there is nothing to move.
  if (ui.zoom > 1.01f && pointed && facts.position) {
    // Centres the view on the pointed place.
    const float visible = 1.0f / ui.zoom;
    const float at = std::clamp((facts.position->x - strip.x0) / strip.width(), 0.0f, 1.0f);
    // Zoom 4 shows 0.25, so pointing at 0.5 gives 0.5 - 0.125 = 0.375. Pointing at 0.05 would give
    // less than 0 and is held at 0.
    ui.view_offset = std::clamp(at - visible / 2.0f, 0.0f, std::max(1.0f - visible, 0.0f));
  }
  fill_rect(strip, palette::strip_fill);
  // Shows the window the waveform was drawn with in this frame; an offset changed just above
  // appears on the next one.
  fill_rect({strip.x0 + strip.width() * shown.window_start, strip.y0,
             strip.x0 + strip.width() * shown.window_end, strip.y1},
            palette::signal);
}

}  // namespace

void draw_wave_view(const FrameView& view, const Rect& wave, const Rect& strip) {
  EditorUiState& ui = view.ui;
  const SamplerParams& params = view.params;
  const bool slice_mode = params.play_mode_value() == PlayMode::Slice;
  // Enough for the handle, the meter and the wheel's anchor, whose places depend on the rectangle
  // and not on the zoom.
  const WaveGeometry before_wheel = wave_geometry(wave, ui.zoom, ui.view_offset);
  // The handle lies on the waveform and takes the pointer first.
  const Rect handle = midi_handle_rect(before_wheel);
  std::optional<Interaction> handle_facts;
  if (slice_mode) handle_facts = midi_handle_input(view, handle);
  const Interaction facts = interact("waveform", wave, Sense::ClickAndDrag);
  const std::optional<Point> pointer = pointer_position();

  draw_meter(before_wheel.meter_area(), view.meter_left, view.meter_right);
  // The wheel counts only over the waveform, so it can serve other parts of the editor elsewhere.
  if (facts.hovered) {
    const ViewWindow window =
        wheel_view({ui.zoom, ui.view_offset}, wheel_points(), shift_held(),
                   pointer ? std::optional<float>(pointer->x) : std::nullopt, before_wheel);
    ui.zoom = window.zoom;
    ui.view_offset = window.offset;
  }

  // Computed again because the wheel may have moved the window; everything below uses this one.
  const WaveGeometry geometry = wave_geometry(wave, ui.zoom, ui.view_offset);
  draw_peaks(geometry, peak_window(view.sample, geometry.window_start, geometry.window_end));

  const float start_x = shown_line_x(geometry.x_of(params.start.value()), geometry);
  const float end_x = shown_line_x(geometry.x_of(params.end.value()), geometry);
  // At the left edge there is nothing to shade, and the line is left out with the shade. The end
  // line works the same way at the meter's edge.
  if (start_x > geometry.left()) {
    fill_rect({geometry.left(), wave.y0, start_x, wave.y1}, palette::outside_region);
    vertical_line(start_x, wave.y0, wave.y1, 1.5f, palette::accent);
  }
  if (end_x < geometry.meter_left) {
    fill_rect({end_x, wave.y0, geometry.meter_left, wave.y1}, palette::outside_region);
    vertical_line(end_x, wave.y0, wave.y1, 1.5f, palette::accent);
  }

  const SliceMarkers& markers = view.sample.slices();
  std::optional<std::size_t> hovered;
  if (slice_mode && facts.hovered && pointer) {
    hovered = hovered_marker(markers, geometry, pointer->x);
  }

  if (facts.drag_started && facts.position) {
    // The marker hovered where the drag was pressed.
    const float x = facts.position->x;
    const std::optional<std::size_t> grabbed =
        slice_mode ? hovered_marker(markers, geometry, x) : std::nullopt;
    start_drag(view, grabbed_at(x, grabbed, start_x, end_x));
  }
  // Start, move and stop are tested in this order, so a drag that does more than one of them
  // within a frame still opens its gesture before setting a value and ends it last.
  if (facts.dragged && facts.position) move_drag_target(view, geometry, facts.position->x);
  if (facts.drag_stopped) stop_drag(view);
  // Sideways arrows over what a drag would move, and while it moves.
  const bool grabbable = facts.hovered && pointer &&
                         grabbed_at(pointer->x, hovered, start_x, end_x) != DragTarget::none();
  // The second test keeps the arrows while a drag goes on, even when the pointer has left the line
  // or the view.
  if (grabbable || ui.drag_target != DragTarget::none()) {
    show_sideways_cursor();
  }
  if (slice_mode) edit_slices(view, facts, geometry, hovered);

  if (slice_mode) {
    draw_markers(geometry, markers, hovered, ui.drag_target);
    draw_slice_hint(geometry, ui.selected_slice, markers.size());
    // The facts are filled in whenever slice_mode is true, the same condition as here. Drawn after
    // the markers, so that the handle lies on top of them.
    draw_midi_handle(view, handle, *handle_facts);
  }
  if (geometry.shows(view.playhead)) {
    const float x = geometry.x_of(view.playhead);
    // Starts at the smaller x, so a playhead before the start line gives an empty rectangle and
    // not one with its sides swapped.
    fill_rect({std::min(start_x, x), wave.y0, x, wave.y1}, palette::played_region);
    vertical_line(x, wave.y0, wave.y1, 2.0f, palette::white);
  }
  draw_overview_strip(view, strip, geometry);
}

}  // namespace zelvo::editor
