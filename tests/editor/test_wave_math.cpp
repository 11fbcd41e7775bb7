/*
 * Checks the arithmetic behind the waveform view: the visible window, zooming and panning,
 * dragging, and the slice markers. Positions in the sample are fractions from 0 to 1, pointer
 * positions are points in the view, and WaveGeometry converts between the two for a given zoom and
 * offset. The functions take the current state as arguments and return the new one, or nothing
 * where an edit is refused.
 */
#include <gtest/gtest.h>

#include "editor/wave_math.h"

namespace zelvo::editor {

using namespace zelvo::sample;

namespace {

// An 840-wide view: the wave area is 822 wide, the meter 18.
const Rect kView = Rect::sized(0.0f, 192.0f, 840.0f, 149.0f);

TEST(WaveGeometry, MapsFractionsAndPointerPositionsThroughTheVisibleWindow) {
  const WaveGeometry whole = wave_geometry(kView, 1.0f, 0.0f);
  EXPECT_EQ(whole.meter_left, 822.0f);
  EXPECT_EQ(whole.x_of(0.5f), 411.0f);
  EXPECT_EQ(whole.fraction_at(-50.0f), 0.0f);
  EXPECT_EQ(whole.fraction_at(900.0f), 1.0f);

  // At zoom 4 a quarter of the sample shows, 0.5 to 0.75, so 0.625 is its middle and lands at 822
  // / 2 = 411.
  const WaveGeometry zoomed = wave_geometry(kView, 4.0f, 0.5f);
  EXPECT_EQ(zoomed.window_start, 0.5f);
  EXPECT_EQ(zoomed.window_end, 0.75f);
  EXPECT_FLOAT_EQ(zoomed.x_of(0.625f), 411.0f);
  EXPECT_FLOAT_EQ(zoomed.fraction_at(411.0f), 0.625f);
  EXPECT_FALSE(zoomed.shows(0.4f));
  // An offset past the end is limited to the last full window.
  const WaveGeometry past = wave_geometry(kView, 4.0f, 0.9f);
  EXPECT_EQ(past.window_start, 0.75f);
  EXPECT_EQ(past.window_end, 1.0f);
  // A narrow view keeps 120 points of wave area.
  EXPECT_EQ(wave_geometry(Rect::sized(0, 0, 100, 100), 1.0f, 0.0f).meter_left, 120.0f);
}

TEST(WheelView, ZoomsAboutThePointerAndKeepsTheWindowInsideTheSample) {
  const WaveGeometry geometry = wave_geometry(kView, 2.0f, 0.25f);
  const ViewWindow start{2.0f, 0.25f};
  // At the left edge the window's left end stays, at the right edge its right end.
  const ViewWindow at_left = wheel_view(start, 50.0f, false, 0.0f, geometry);
  EXPECT_FLOAT_EQ(at_left.zoom, 2.4f);
  EXPECT_FLOAT_EQ(at_left.offset, 0.25f);
  const ViewWindow at_right = wheel_view(start, 50.0f, false, geometry.meter_left, geometry);
  // The window ended at 0.25 + 1 / 2 = 0.75. At zoom 2.4 it is only 0.4167 wide, so the offset has
  // to move to 0.3333 to keep that end.
  EXPECT_FLOAT_EQ(at_right.offset + 1.0f / at_right.zoom, 0.75f);
  // Without a pointer position the middle stays.
  const ViewWindow no_pointer = wheel_view(start, 50.0f, false, std::nullopt, geometry);
  EXPECT_FLOAT_EQ(no_pointer.offset + 0.5f / no_pointer.zoom, 0.5f);

  // One step is limited to x1.35 and x0.75, the zoom to 1..16.
  EXPECT_FLOAT_EQ(wheel_view(start, 500.0f, false, 0.0f, geometry).zoom, 2.7f);
  EXPECT_FLOAT_EQ(wheel_view(start, -500.0f, false, 0.0f, geometry).zoom, 1.5f);
  EXPECT_EQ(wheel_view({15.0f, 0.0f}, 500.0f, false, 0.0f, geometry).zoom, 16.0f);
  const ViewWindow out = wheel_view({1.2f, 0.1f}, -500.0f, false, 0.0f, geometry);
  EXPECT_EQ(out.zoom, 1.0f);
  EXPECT_EQ(out.offset, 0.0f);
}

TEST(WheelView, ShiftPansAndTinyMovementsDoNothing) {
  const WaveGeometry geometry = wave_geometry(kView, 4.0f, 0.5f);
  const ViewWindow start{4.0f, 0.5f};
  const ViewWindow panned = wheel_view(start, -100.0f, true, 100.0f, geometry);
  EXPECT_EQ(panned.zoom, 4.0f);
  // The 0.25 is the window's width at zoom 4, which makes the step 0.15 * 0.25 = 0.0375. A
  // negative wheel movement pans towards the end.
  EXPECT_FLOAT_EQ(panned.offset, 0.5f + 100.0f * 0.0015f * 0.25f);
  EXPECT_FLOAT_EQ(wheel_view(start, -10000.0f, true, 100.0f, geometry).offset, 0.75f);
  EXPECT_FLOAT_EQ(wheel_view(start, 10000.0f, true, 100.0f, geometry).offset, 0.0f);
  for (float tiny : {0.01f, -0.01f, 0.0f}) {
    EXPECT_EQ(wheel_view(start, tiny, false, 100.0f, geometry), start);
    EXPECT_EQ(wheel_view(start, tiny, true, 100.0f, geometry), start);
  }
}

// A button step is a factor of 1.5: 12 becomes 18 and is limited to 16. Zooming out from 3 to 2
// widens the window to 0.5, so the offset of 0.6 has to drop to 0.5.
TEST(ZoomButtons, StayInsideOneToSixteen) {
  EXPECT_EQ(zoom_in({12.0f, 0.0f}).zoom, 16.0f);
  EXPECT_FLOAT_EQ(zoom_in({2.0f, 0.3f}).zoom, 3.0f);
  EXPECT_EQ(zoom_in({2.0f, 0.3f}).offset, 0.3f);
  EXPECT_EQ(zoom_out({1.2f, 0.1f}), (ViewWindow{1.0f, 0.0f}));
  const ViewWindow out = zoom_out({3.0f, 0.6f});
  EXPECT_FLOAT_EQ(out.zoom, 2.0f);
  EXPECT_FLOAT_EQ(out.offset, 0.5f);
}

TEST(DragLimits, StartAndEndStayApartAndMarkersStayBetweenTheirNeighbours) {
  EXPECT_FLOAT_EQ(dragged_start(0.9f, 0.6f), 0.59f);
  EXPECT_FLOAT_EQ(dragged_start(0.3f, 0.6f), 0.3f);
  EXPECT_EQ(dragged_start(0.3f, 0.005f), 0.0f);
  EXPECT_FLOAT_EQ(dragged_end(0.1f, 0.4f), 0.41f);
  EXPECT_FLOAT_EQ(dragged_end(0.8f, 0.4f), 0.8f);
  EXPECT_EQ(dragged_end(0.8f, 0.995f), 1.0f);

  const SliceMarkers markers = {0.0f, 0.25f, 0.5f, 0.75f};
  struct Case {
    std::size_t index;
    float fraction;
    float expected;
  };
  const Case cases[] = {
      {1, 0.0f, 0.002f}, {1, 0.6f, 0.498f}, {1, 0.3f, 0.3f},
      {3, 1.0f, 0.998f}, {3, 0.4f, 0.502f}, {2, 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(dragged_marker(markers, c.index, c.fraction), c.expected)
        << c.index << " to " << c.fraction;
  }
  // Neighbours closer than 0.004: the marker sits at the lower bound.
  EXPECT_FLOAT_EQ(dragged_marker({0.4f, 0.401f, 0.403f}, 1, 0.9f), 0.402f);
}

// The results are optional indices, so 0u means the first marker and not none. At 413 markers 1
// and 2 are both within reach, 2 and 6.22 away, and the nearer one wins.
TEST(HoveredMarker, IsTheNearestShownOneWithinEightPoints) {
  const WaveGeometry whole = wave_geometry(kView, 1.0f, 0.0f);
  const SliceMarkers markers = {0.0f, 0.5f, 0.51f};  // x 0, 411, 419.22
  EXPECT_EQ(hovered_marker(markers, whole, 3.0f), 0u);
  EXPECT_EQ(hovered_marker(markers, whole, 413.0f), 1u);
  EXPECT_EQ(hovered_marker(markers, whole, 418.0f), 2u);
  EXPECT_EQ(hovered_marker(markers, whole, 430.0f), std::nullopt);
  EXPECT_EQ(hovered_marker(markers, whole, 200.0f), std::nullopt);
  // A tie goes to the lower index (a wave area 1024 wide maps these exactly).
  const WaveGeometry exact = wave_geometry(Rect::sized(0.0f, 0.0f, 1042.0f, 100.0f), 1.0f, 0.0f);
  EXPECT_EQ(hovered_marker({508.0f / 1024.0f, 516.0f / 1024.0f}, exact, 512.0f), 0u);
  // Markers outside the visible window cannot be hovered.
  const WaveGeometry zoomed = wave_geometry(kView, 4.0f, 0.5f);
  EXPECT_EQ(hovered_marker({0.49f}, zoomed, 0.0f), std::nullopt);
}

// New markers are inserted in order, limited to 0.005 to 0.995, and the sixteenth is the last one
// accepted. The marker at index 0 cannot be removed, wherever it lies.
TEST(MarkerEdits, AddAndRemoveFollowTheirRules) {
  EXPECT_EQ(with_added_marker({0.0f, 0.5f}, 0.25f), (SliceMarkers{0.0f, 0.25f, 0.5f}));
  EXPECT_EQ(with_added_marker({0.0f}, 1.0f), (SliceMarkers{0.0f, 0.995f}));
  EXPECT_EQ(with_added_marker({0.2f}, 0.0f), (SliceMarkers{0.005f, 0.2f}));
  EXPECT_EQ(with_added_marker({}, 0.5f), (SliceMarkers{0.5f}));
  SliceMarkers fifteen;
  for (int i = 0; i < 15; ++i) fifteen.push_back(static_cast<float>(i) / 16.0f);
  const auto sixteen = with_added_marker(fifteen, 0.99f);
  ASSERT_TRUE(sixteen);
  EXPECT_EQ(sixteen->size(), 16u);
  EXPECT_EQ(with_added_marker(*sixteen, 0.5f), std::nullopt);

  EXPECT_EQ(with_removed_marker({0.0f, 0.5f, 0.7f}, 1), (SliceMarkers{0.0f, 0.7f}));
  EXPECT_EQ(with_removed_marker({0.0f, 0.5f}, 0), std::nullopt);
  EXPECT_EQ(with_removed_marker({0.3f}, 0), std::nullopt);
  EXPECT_EQ(with_removed_marker({0.0f, 0.5f}, 2), std::nullopt);
}

TEST(MarkerTexts, NameSlicesFromC3AndTheHintCountsThem) {
  EXPECT_EQ(marker_label(0), "1\u00B7C3");
  EXPECT_EQ(marker_label(1), "2\u00B7C#3");
  EXPECT_EQ(marker_label(12), "13\u00B7C4");
  EXPECT_EQ(marker_label(15), "16\u00B7D#4");
  // Counted from 48 for C3, slice 100 would be note 148; the result stops at 127, the highest MIDI
  // note.
  EXPECT_EQ(slice_note(100), 127u);
  const std::string help =
      "  |  CLICK: PLAY \u00B7 DRAG: MOVE \u00B7 DBL-CLICK: ADD \u00B7 R-CLICK: DEL";
  EXPECT_EQ(slice_hint_text(2, 8), "SLICE 3/8" + help);
  // An index past the end shows the last slice; with no slices at all the text still says 1.
  EXPECT_EQ(slice_hint_text(9, 4), "SLICE 4/4" + help);
  EXPECT_EQ(slice_hint_text(3, 0), "SLICE 1/0" + help);
}

}  // namespace
}  // namespace zelvo::editor
