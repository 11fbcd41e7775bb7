/*
 * Clicks, drags and scrolls the editor's controls through the ImGui harness and checks what each
 * action leaves behind. Input goes in through ui, a frame runs the editor, and the result is read
 * back from the parameters, the UI state, the displayed sample or the recorded gesture calls. One
 * table-driven test covers the buttons, resetting the shared state before each entry. The
 * remaining tests work on the wave area, and those about slices share a fixture that starts with
 * four evenly spaced markers. Where a test counts gestures after earlier actions, it clears the
 * record first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "editor/wave_math.h"
#include "editor_fixture.h"
#include "sample/normalize.h"

namespace zelvo::test {

using namespace zelvo::dsp;
using namespace zelvo::editor;
using namespace zelvo::sample;

namespace {

using Calls = std::vector<std::string>;

class EditorPanels : public EditorTest {
 protected:
  PlayMode mode() const { return params->play_mode_value(); }
  // Slice markers belong to the sample, not to the parameters. Going through the slot on each call
  // makes a check see the sample published last.
  const SliceMarkers& shown_slices() const { return slot->display()->slices(); }
};

TEST_F(EditorPanels, EveryControlDoesItsAction) {
  const auto& header = layout.header;
  const auto& lower = layout.lower;
  struct Case {
    const char* name;
    Rect control;
    // Runs after the shared reset and before the click, so a case lists only what differs from a
    // fresh instance.
    std::function<void()> prepare;
    std::function<void()> check;
    // ImGui's button number: 0 is the left button, and the right-click case for SYNC passes 1.
    int button = 0;
  };
  const std::vector<Case> cases = {
      {"SP-1200", header.dac_buttons[1], [] {}, [&] { EXPECT_EQ(params->dac.index(), 1); }},
      {"CLEAN", header.dac_buttons[3], [] {}, [&] { EXPECT_EQ(params->dac.index(), 3); }},
      {"PREVIEW (C3)", header.preview, [] {},
       [&] { EXPECT_EQ(feedback->preview_note.load(), 60u); }},
      {"NORM", header.norm, [] {},
       [&] {
         const SampleData& shown = *slot->display();
         // The peak is taken over magnitudes, so a negative swing counts as much as a positive
         // one. Only the left channel is scanned.
         float peak = 0.0f;
         for (float v : shown.left()) peak = std::max(peak, std::fabs(v));
         // The target is half a decibel below full scale: 10^(-0.5 / 20) is about 0.944.
         EXPECT_NEAR(peak, std::pow(10.0f, -0.5f / 20.0f), 1e-3);
       }},
      {"TUNE C", header.tune, [] {},
       [&] {
         // A4 is three semitones below C5.
         EXPECT_NEAR(params->tune.value(), slot->display()->pitch()->tune_to_c, 1e-3);
         // Without this check the case would also pass if the click did nothing and the suggested
         // tuning were zero.
         EXPECT_NE(params->tune.value(), 0.0f);
       }},
      {"LOAD", layout.info.load, [] {},
       [&] {
         // The dialog can still be open when the click returns, so wait for it to close before
         // reading the atomic counter.
         editor.loading().wait_until_dialog_closed();
         EXPECT_EQ(dialog->shown.load(), 1);
       }},
      {"VOLUME at its left end",
       Rect{layout.sound.bars[1].x0, layout.sound.bars[1].y0, layout.sound.bars[1].x0 + 1.0f,
            layout.sound.bars[1].y1},
       [] {}, [&] { EXPECT_NEAR(params->out_gain.value(), -24.0f, 0.2f); }},
      {"MODE", lower.mode, [] {}, [&] { EXPECT_EQ(mode(), PlayMode::OneShot); }},
      {"MODE from Slice", lower.mode, [&] { params->play_mode.set_plain(2.0f); },
       [&] { EXPECT_EQ(mode(), PlayMode::Chromatic); }},
      {"CHOP", lower.chop,
       [&] {
         publish_slices({0.0f, 0.5f});
       },
       [&] {
         EXPECT_EQ(editor.ui_state().chop_mode, ChopMode::Beat16);
         // CHOP only picks how the next slicing will cut. The two markers published beforehand
         // must survive it, where AUTO SLICE in the same mode would leave sixteen.
         EXPECT_EQ(shown_slices(), (SliceMarkers{0.0f, 0.5f}));
       }},
      {"AUTO SLICE, Manual", lower.auto_slice,
       [&] {
         editor.ui_state().chop_mode = ChopMode::Manual;
         params->start.set_plain(0.2f);
       },
       [&] {
         EXPECT_EQ(mode(), PlayMode::Slice);
         // Manual chopping leaves one marker at the start position. The comparison has no
         // tolerance, so it uses the parameter's own value instead of the 0.2 that was put in.
         EXPECT_EQ(shown_slices(), (SliceMarkers{params->start.value()}));
       }},
      {"AUTO SLICE, Beat 16", lower.auto_slice,
       [&] { editor.ui_state().chop_mode = ChopMode::Beat16; },
       [&] { EXPECT_EQ(shown_slices().size(), 16u); }},
      {"LOOP", lower.switches[0], [] {}, [&] { EXPECT_TRUE(params->loop.value()); }},
      {"MONO", lower.switches[1], [&] { params->mono.set_plain(1.0f); },
       [&] { EXPECT_FALSE(params->mono.value()); }},
      {"CHOKE", lower.switches[2], [] {}, [&] { EXPECT_FALSE(params->slice_choke.value()); }},
      {"REVERSE", lower.reverse, [] {}, [&] { EXPECT_TRUE(params->reverse.value()); }},
      {"STRETCH", lower.stretch, [] {}, [&] { EXPECT_TRUE(params->stretch.value()); }},
      {"SYNC", lower.sync, [] {}, [&] { EXPECT_EQ(params->sync_beats_value(), 1); }},
      {"SYNC from 32 beats", lower.sync, [&] { params->sync.set_plain(6.0f); },
       [&] { EXPECT_EQ(params->sync_beats_value(), 0); }},
      {"SYNC right-clicked", lower.sync, [&] { params->sync.set_plain(4.0f); },
       [&] {
         EXPECT_EQ(params->sync_beats_value(), 0);
         // The whole list is compared, so a second gesture or a set outside begin and end would
         // fail. The set_plain in the preparation runs after the record was cleared but adds
         // nothing to it, which leaves only the click's own calls.
         EXPECT_EQ(gestures.calls, (Calls{"begin sync", "set sync", "end sync"}));
       },
       1},
      {"LED", lower.led, [] {}, [&] { EXPECT_FALSE(params->led.value()); }},
      {"SHOW ALL", lower.show_all,
       [&] { editor.ui_state().zoom = 4.0f, editor.ui_state().view_offset = 0.5f; },
       [&] {
         EXPECT_EQ(editor.ui_state().zoom, 1.0f);
         EXPECT_EQ(editor.ui_state().view_offset, 0.0f);
       }},
      {"ZOOM +", lower.zoom_in, [&] { editor.ui_state().zoom = 12.0f; },
       [&] { EXPECT_EQ(editor.ui_state().zoom, 16.0f); }},
      {"ZOOM -", lower.zoom_out,
       [&] { editor.ui_state().zoom = 1.2f, editor.ui_state().view_offset = 0.1f; },
       [&] {
         EXPECT_EQ(editor.ui_state().zoom, 1.0f);
         // At zoom 1 the view is as wide as the sample, so no offset other than 0 fits and the 0.1
         // from before has to go.
         EXPECT_EQ(editor.ui_state().view_offset, 0.0f);
       }},
      {"filter", lower.filter_mode, [&] { params->flt_mode.set_plain(2.0f); },
       [&] { EXPECT_EQ(params->flt_mode.index(), 0); }},
      {"808 SUB", lower.presets[3], [] {},
       [&] {
         EXPECT_TRUE(params->mono.value());
         EXPECT_FLOAT_EQ(params->cutoff.value(), 900.0f);
         // A preset sets several parameters, and dac is the first to be bracketed by a gesture.
         // Only the front entry is checked, not the full list.
         EXPECT_EQ(gestures.calls.front(), "begin dac");
       }},
      {"key C4", key_row_cells(lower.key_row, 13)[12], [] {},
       [&] { EXPECT_EQ(feedback->preview_note.load(), 72u); }},
      {"key C#", key_row_cells(lower.key_row, 13)[1], [] {},
       [&] { EXPECT_EQ(feedback->preview_note.load(), 61u); }},
      {"pad 3", key_row_cells(lower.key_row, 4)[2],
       [&] {
         params->play_mode.set_plain(2.0f);
         // The number of markers has to match the 4 given to key_row_cells above, or the click
         // would aim at a cell of a different width.
         publish_slices({0.0f, 0.25f, 0.5f, 0.75f});
       },
       [&] {
         EXPECT_EQ(editor.ui_state().selected_slice, 2u);
         // Pads count up from note 48, so the third pad, index 2, plays 48 + 2 = 50. The key cases
         // above count from 60 instead: cell 12 gives 72.
         EXPECT_EQ(feedback->preview_note.load(), 50u);
       }},
  };
  // Keeps a handle on the sample as it was before the first case. Cases such as NORM and AUTO
  // SLICE replace the displayed one.
  const SharedSample original = slot->display();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from a fresh instance's values and the original sample.
    for (params::Param* param : params->all()) param->set_plain(param->default_plain());
    publish(original);
    // Zoom, chop mode and selected slice live here and not in the parameters, so resetting the
    // parameters alone would let them leak into the next case.
    editor.ui_state() = EditorUiState{};
    feedback->preview_note.store(0);
    gestures.clear();
    c.prepare();
    // Lets the editor run once on the prepared values before the click arrives.
    frame();
    click(c.control, c.button);
    c.check();
  }
}

TEST_F(EditorPanels, StartAndEndLinesDragAsGesturesAndKeepApart) {
  // The start line sits at the wave area's left edge, the end line at its right.
  const WaveGeometry geometry = wave_geometry(layout.wave, 1.0f, 0.0f);
  const float y = layout.wave.centre_y();
  params->end.set_plain(0.6f);
  ui->drag(3.0f, y, 800.0f, y, 4, body());
  ASSERT_FALSE(gestures.calls.empty());
  EXPECT_EQ(gestures.calls.front(), "begin start");
  EXPECT_EQ(gestures.calls.back(), "end start");
  // The lines keep 0.01 between them, so the start stops at 0.6 - 0.01 = 0.59 however far the
  // pointer goes.
  EXPECT_NEAR(params->start.value(), 0.59f, 1e-3);

  gestures.clear();
  ui->idle(30, body());
  params->start.set_plain(0.3f);
  params->end.set_plain(1.0f);
  // With end at 1.0 its line sits at meter_left, where the wave stops and the meter begins. The
  // press lands 4 pixels inside that.
  ui->drag(geometry.meter_left - 4.0f, y, 100.0f, y, 4, body());
  EXPECT_EQ(gestures.calls.front(), "begin end");
  EXPECT_EQ(gestures.calls.back(), "end end");
  // The same gap holds from the other side: 0.3 + 0.01 = 0.31.
  EXPECT_NEAR(params->end.value(), 0.31f, 1e-3);

  // Far from both lines a drag moves nothing.
  gestures.clear();
  ui->idle(30, body());
  // The lines are now at 0.3 and 0.31, well to the left of x = 400.
  ui->drag(400.0f, y, 500.0f, y, 4, body());
  EXPECT_TRUE(gestures.calls.empty());
  EXPECT_EQ(editor.ui_state().drag_target, DragTarget::none());
}

// Starts each test in Slice mode with markers at the quarters. Slices are numbered from 0, so
// index 1 is the marker at 0.25.
class SliceEditing : public EditorPanels {
 protected:
  void SetUp() override {
    params->play_mode.set_plain(static_cast<float>(PlayMode::Slice));
    publish_slices({0.0f, 0.25f, 0.5f, 0.75f});
  }
  float x_of(float fraction) const { return geometry.x_of(fraction); }

  // Computed once for zoom 1 and offset 0. x_of therefore gives wrong pixels as soon as a test
  // zooms or moves the view.
  WaveGeometry geometry = wave_geometry(layout.wave, 1.0f, 0.0f);
  float y = layout.wave.centre_y();
};

TEST_F(SliceEditing, AClickedMarkerPlaysItsSlice) {
  // Three pixels beside the marker still count as a hit.
  ui->click(x_of(0.75f) + 3.0f, y, body());
  EXPECT_EQ(editor.ui_state().selected_slice, 3u);
  EXPECT_EQ(feedback->preview_note.load(), 51u);
}

TEST_F(SliceEditing, ADraggedMarkerIsPublishedEveryFrameAndStopsBeforeItsNeighbour) {
  // Holding the old sample also keeps its address from being reused, so the pointer comparison
  // below is reliable.
  const SharedSample before = slot->display();
  ui->drag(x_of(0.25f), y, x_of(0.7f), y, 6, body());
  // The neighbour is at 0.5 and markers keep 0.002 apart, so a drag towards 0.7 ends at 0.498.
  // This gap is smaller than the 0.01 between the start and end lines.
  EXPECT_NEAR(shown_slices()[1], 0.498f, 1e-6);
  EXPECT_EQ(shown_slices().size(), 4u);
  EXPECT_EQ(editor.ui_state().selected_slice, 1u);
  EXPECT_EQ(editor.ui_state().drag_target, DragTarget::none());
  // Moving a marker puts a new sample object in the slot instead of changing the displayed one in
  // place.
  EXPECT_NE(slot->display(), before);
  EXPECT_TRUE(gestures.calls.empty());  // markers are no parameters
}

TEST_F(SliceEditing, TheFirstMarkerIsNeverDraggedButTheStartLineBesideItIs) {
  // The first marker and the start line are both at the left edge, and the press has to go to the
  // line.
  ui->drag(x_of(0.0f) + 2.0f, y, x_of(0.1f), y, 4, body());
  EXPECT_EQ(shown_slices()[0], 0.0f);
  EXPECT_EQ(gestures.calls.front(), "begin start");
}

TEST_F(SliceEditing, DoubleClickAddsAndSecondaryClickRemovesMarkers) {
  ui->double_click(x_of(0.6f), y, body());
  ASSERT_EQ(shown_slices().size(), 5u);
  // Markers stay sorted: 0.6 goes between 0.5 and 0.75 and so gets index 3.
  EXPECT_NEAR(shown_slices()[3], 0.6f, 1e-3);
  ui->idle(30, body());

  ui->click(x_of(0.5f), y, body(), ImGuiMouseButton_Right);
  EXPECT_EQ(shown_slices().size(), 4u);
  // With 0.5 removed, the marker at 0.6 moves down from index 3 to 2.
  EXPECT_NEAR(shown_slices()[2], 0.6f, 1e-3);
  // The first marker stays, and so does the last remaining one.
  ui->click(x_of(0.0f), y, body(), ImGuiMouseButton_Right);
  EXPECT_EQ(shown_slices().size(), 4u);
  publish_slices({0.0f});
  ui->click(x_of(0.0f), y, body(), ImGuiMouseButton_Right);
  EXPECT_EQ(shown_slices().size(), 1u);
}

TEST_F(SliceEditing, SixteenMarkersTakeNoMore) {
  SliceMarkers sixteen;
  for (int i = 0; i < 16; ++i) sixteen.push_back(static_cast<float>(i) / 16.0f);
  publish_slices(sixteen);
  // The last marker is at 15/16 = 0.9375, so 0.97 is free space and only the limit of sixteen can
  // refuse the new one.
  ui->double_click(x_of(0.97f), y, body());
  EXPECT_EQ(shown_slices().size(), 16u);
}

TEST_F(SliceEditing, OtherModesNeitherDrawNorEditMarkers) {
  frame();
  // Shows that markers do draw in this colour. Otherwise the empty result below would prove
  // nothing.
  EXPECT_FALSE(ui->solid_rects_in(layout.wave, palette::alert).empty());
  params->play_mode.set_plain(static_cast<float>(PlayMode::Chromatic));
  frame();
  // Only the meter's red segments would remain; at silence there are none.
  EXPECT_TRUE(ui->solid_rects_in(layout.wave, palette::alert).empty());
  ui->double_click(x_of(0.6f), y, body());
  ui->click(x_of(0.5f), y, body(), ImGuiMouseButton_Right);
  EXPECT_EQ(shown_slices().size(), 4u);
}

TEST_F(SliceEditing, SidewaysArrowsShowOverWhatADragWouldMoveAndWhileItMoves) {
  // Moves both lines in from the edges. With the start line at 0 the first marker's position would
  // show arrows because of the line.
  params->start.set_plain(0.1f);
  params->end.set_plain(0.9f);
  const auto cursor_at = [&](float x, float at_y) {
    ui->move_to(x, at_y);
    // ImGui sets the cursor back to the arrow at the start of a frame, so one has to run after the
    // move before the shape can be read.
    frame();
    return ImGui::GetMouseCursor();
  };
  struct Case {
    const char* where;
    float x, y;
    ImGuiMouseCursor cursor;
  };
  const Case cases[] = {
      {"a marker", x_of(0.25f) + 2.0f, y, ImGuiMouseCursor_ResizeEW},
      {"the first marker, which never moves", x_of(0.0f) + 1.0f, y, ImGuiMouseCursor_Arrow},
      {"beside the start line", x_of(0.1f) + 8.0f, y, ImGuiMouseCursor_ResizeEW},
      {"beside the end line", x_of(0.9f) - 8.0f, y, ImGuiMouseCursor_ResizeEW},
      {"between lines and markers", x_of(0.4f), y, ImGuiMouseCursor_Arrow},
      {"a button below", layout.lower.mode.centre_x(), layout.lower.mode.centre_y(),
       ImGuiMouseCursor_Arrow},
  };
  for (const Case& c : cases) EXPECT_EQ(cursor_at(c.x, c.y), c.cursor) << c.where;

  // Dragged far past where the start line stops, the arrows stay until the release.
  cursor_at(x_of(0.1f), y);
  ui->press();
  // The press needs its own frame over the line, so that the line is grabbed before the pointer
  // moves away.
  frame();
  // The line itself stops at 0.9 - 0.01 = 0.89, so the pointer at 0.97 is no longer near it. The
  // arrows come from the drag in progress and not from what lies under the pointer.
  EXPECT_EQ(cursor_at(x_of(0.97f), y), ImGuiMouseCursor_ResizeEW);
  EXPECT_EQ(editor.ui_state().drag_target, DragTarget::start());
  ui->release();
  frame();
  EXPECT_EQ(cursor_at(x_of(0.97f), y), ImGuiMouseCursor_Arrow);

  // Outside Slice mode markers do not move.
  params->play_mode.set_plain(static_cast<float>(PlayMode::Chromatic));
  EXPECT_EQ(cursor_at(x_of(0.25f) + 2.0f, y), ImGuiMouseCursor_Arrow);
}

TEST_F(EditorPanels, TheWheelZoomsAboutThePointerAndTheStripMovesTheView) {
  const WaveGeometry geometry = wave_geometry(layout.wave, 1.0f, 0.0f);
  // Puts the pointer at the wave's right end, fraction 1.0, which is the point the zoom must hold
  // still.
  ui->move_to(geometry.meter_left, layout.wave.centre_y());
  for (int notch = 0; notch < 10; ++notch) {
    ui->wheel(1.0f);
    frame();
  }
  // A reference, so the checks after the click read the moved view.
  const EditorUiState& state = editor.ui_state();
  EXPECT_GT(state.zoom, 4.0f);
  // The view covers 1 / zoom of the sample from view_offset on, and its right edge is the sum of
  // the two.
  EXPECT_NEAR(state.view_offset + 1.0f / state.zoom, 1.0f, 1e-3);  // the right end stays

  // A click on the strip's left quarter centres the view there.
  const float visible = 1.0f / state.zoom;
  ui->click(layout.strip.x0 + layout.strip.width() * 0.25f, layout.strip.centre_y(), body());
  // At zoom 5, for example, 0.2 is visible and the offset becomes 0.25 - 0.1 = 0.15. The zoom
  // above 4 required earlier keeps this result positive, so the left end does not limit it.
  EXPECT_NEAR(state.view_offset, 0.25f - visible / 2.0f, 1e-3);
  // The thumb shows the window.
  frame();
  const auto thumb = ui->solid_rects_in(layout.strip, palette::signal);
  ASSERT_EQ(thumb.size(), 1u);
  // The strip starts at x = 0 and is 840 wide, so the thumb's left edge is the offset times that
  // width.
  EXPECT_NEAR(thumb[0].rect.x0, 840.0f * state.view_offset, 1e-2);
}

}  // namespace
}  // namespace zelvo::test
