/*
 * Drives a value bar and a flat button through ImGui frames and watches the gestures they report,
 * the parameter's value and the colours drawn. Each test gives pointer, wheel or shift input to
 * the harness and then runs frames, since the widgets react only while a frame draws them. Harness
 * calls that span several frames get body(), which draws the same window each time.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "editor/widgets.h"
#include "imgui_harness.h"
#include "instrument/sampler_params.h"

namespace zelvo::editor {

using namespace zelvo::instrument;

namespace {

using Calls = std::vector<std::string>;

// One value bar for `tune` (-24..24 st, linear) and one button, in a window that
// fills the display as the editor's does.
class Widgets : public ::testing::Test {
 protected:
  // The window exists from the second frame on; only then is anything hovered.
  Widgets() { frame(); }
  // button holds only the latest frame's answer, so clicks adds up over the frames that a single
  // harness call runs. The style pushed before Begin is popped after End, which leaves ImGui's
  // stack balanced.
  void draw() {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("widgets", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    value_bar(params.tune, gestures, kBar);
    button = flat_button("BUTTON", kButton, button_active, button_accent);
    if (button.clicked) ++clicks;
    ImGui::End();
    ImGui::PopStyleVar();
  }
  void frame() {
    ui.frame([this] { draw(); });
  }
  // The returned function refers to this fixture and must not outlive it.
  std::function<void()> body() {
    return [this] { draw(); };
  }
  // On this scale 0 st is 0.5, and 12 st is 36 / 48 = 0.75.
  float tune() const { return params.tune.unmodulated_normalized(); }

  // The bar is 200 wide, so a pointer at x 150 means 50 / 200 = 0.25.
  static constexpr Rect kBar{100.0f, 100.0f, 300.0f, 120.0f};
  static constexpr Rect kButton{100.0f, 200.0f, 200.0f, 224.0f};

  test::ImGuiHarness ui;
  SamplerParams params;
  test::RecordingGestures gestures;
  Interaction button;
  bool button_active = false;
  bool button_accent = false;
  int clicks = 0;
};

TEST_F(Widgets, AClickSetsThePointedValueInOneGesture) {
  struct Case {
    float x;
    float normalized;
  };
  for (const Case c : {Case{100.0f, 0.0f}, Case{150.0f, 0.25f}, Case{299.0f, 0.995f}}) {
    gestures.clear();
    ui.click(c.x, 110.0f, body());
    ui.idle(30, body());  // past the double-click time
    EXPECT_EQ(gestures.calls, (Calls{"begin tune", "set tune", "end tune"})) << c.x;
    EXPECT_FLOAT_EQ(tune(), c.normalized) << c.x;
  }
}

TEST_F(Widgets, ADoubleClickResetsToTheDefaultAfterTheFirstClickSetsThePointer) {
  params.tune.set_plain(12.0f);
  ui.double_click(150.0f, 110.0f, body());
  EXPECT_EQ(gestures.calls,
            (Calls{"begin tune", "set tune", "end tune", "begin tune", "set tune", "end tune"}));
  // The first click sets 0.25, where the pointer is; the second goes to the default of 0 st,
  // normalized 0.5, in a gesture of its own.
  EXPECT_EQ(gestures.values, (std::vector<float>{0.25f, 0.5f}));
  EXPECT_EQ(params.tune.value(), 0.0f);
}

TEST_F(Widgets, ADragIsOneGestureThatFollowsThePointerAndStopsAtTheEnds) {
  ui.drag(150.0f, 110.0f, 400.0f, 110.0f, 5, body());
  ASSERT_GE(gestures.calls.size(), 3u);
  EXPECT_EQ(gestures.calls.front(), "begin tune");
  EXPECT_EQ(gestures.calls.back(), "end tune");
  // Together with the checks on both ends this proves one begin and one end, however many values
  // the drag sets.
  for (std::size_t i = 1; i + 1 < gestures.calls.size(); ++i)
    EXPECT_EQ(gestures.calls[i], "set tune");
  EXPECT_EQ(tune(), 1.0f);

  gestures.clear();
  ui.drag(150.0f, 110.0f, 0.0f, 110.0f, 5, body());
  EXPECT_EQ(tune(), 0.0f);
  EXPECT_EQ(gestures.calls.back(), "end tune");
}

// Moving 100 points across changes the value by 0.12, 100 up by 0.06, so a horizontal point counts
// twice as much as a vertical one. The first 10 points only start the drag and change nothing.
TEST_F(Widgets, AShiftDragMovesFromTheValueInFineSteps) {
  struct Case {
    float dx, dy, change;
  };
  for (const Case c :
       {Case{100.0f, 0.0f, 0.12f}, Case{0.0f, -100.0f, 0.06f}, Case{-50.0f, 0.0f, -0.06f}}) {
    params.tune.set_normalized(0.5f);
    gestures.clear();
    ui.set_shift(true);
    ui.move_to(200.0f, 110.0f);
    frame();
    ui.press();
    frame();
    ui.move_by(10.0f, 0.0f);  // past the drag threshold: the drag starts, nothing jumps
    frame();
    EXPECT_EQ(gestures.calls, (Calls{"begin tune"}));
    EXPECT_EQ(tune(), 0.5f);
    for (int step = 0; step < 4; ++step) {
      ui.move_by(c.dx / 4.0f, c.dy / 4.0f);
      frame();
    }
    ui.release();
    frame();
    ui.set_shift(false);
    EXPECT_NEAR(tune(), 0.5f + c.change, 1e-5) << c.dx << "," << c.dy;
    EXPECT_EQ(gestures.calls.back(), "end tune");
    // The next case presses at the same spot; without the pause the two presses could count as a
    // double click, which resets the value.
    ui.idle(30, body());
  }
}

// One notch is 0.04, with shift a fifth of that. A wheel change is a whole gesture of three calls,
// while a movement too small to count reports none.
TEST_F(Widgets, TheWheelNudgesTheHoveredBar) {
  struct Case {
    float notches;
    bool shift;
    float change;
  };
  const Case cases[] = {
      {1.0f, false, 0.04f}, {1.0f, true, 0.008f}, {-0.5f, false, -0.02f}, {0.0001f, false, 0.0f}};
  for (const Case& c : cases) {
    params.tune.set_normalized(0.5f);
    gestures.clear();
    ui.move_to(200.0f, 110.0f);
    ui.set_shift(c.shift);
    ui.wheel(c.notches);
    frame();
    EXPECT_NEAR(tune(), 0.5f + c.change, 1e-6) << c.notches;
    EXPECT_EQ(gestures.calls.size(), c.change == 0.0f ? 0u : 3u) << c.notches;
  }
  // Not over the bar: nothing.
  gestures.clear();
  ui.move_to(500.0f, 110.0f);
  ui.wheel(1.0f);
  frame();
  EXPECT_TRUE(gestures.calls.empty());
}

TEST_F(Widgets, AValueBarFillsOnlyFromHalfAPoint) {
  struct Case {
    float normalized;
    bool filled;
  };
  // On a bar 200 wide, 0.002 is 0.4 of a point and 0.003 is 0.6.
  for (const Case c :
       {Case{0.0f, false}, Case{0.002f, false}, Case{0.003f, true}, Case{0.5f, true}}) {
    params.tune.set_normalized(c.normalized);
    ui.leave();
    frame();
    EXPECT_EQ(ui.drew_colour_in(kBar, palette::bar_value), c.filled) << c.normalized;
    EXPECT_EQ(ui.solid_rects_in(kBar.inset(-2, 0, -2, 0), palette::active_fill).size(),
              c.filled ? 1u : 0u);
    EXPECT_TRUE(ui.drew_colour_in(kBar, palette::bar_fill));
  }
}

TEST_F(Widgets, ButtonsShowTheirStateAndClickOnlyWithoutADrag) {
  button_active = true;
  button_accent = true;
  ui.move_to(150.0f, 212.0f);
  // The pointer is over the button, yet the active fill takes the place of the hover colour.
  frame();
  EXPECT_TRUE(button.hovered);
  EXPECT_TRUE(ui.drew_colour_in(kButton, palette::active_fill));
  EXPECT_FALSE(ui.drew_colour_in(kButton, palette::button_hover));
  EXPECT_TRUE(ui.drew_colour_in(kButton, palette::accent));
  EXPECT_TRUE(ui.drew_colour_in(kButton, palette::white));  // the lettering

  button_active = false;
  button_accent = false;
  frame();
  EXPECT_TRUE(ui.drew_colour_in(kButton, palette::button_hover));
  EXPECT_TRUE(ui.drew_colour_in(kButton, palette::border));
  EXPECT_TRUE(ui.drew_colour_in(kButton, palette::text_bright));

  ui.click(150.0f, 212.0f, body());
  EXPECT_EQ(clicks, 1);
  ui.idle(30, body());
  ui.drag(110.0f, 212.0f, 190.0f, 212.0f, 3, body());  // released on the button, but dragged
  EXPECT_EQ(clicks, 1);
  ui.click(150.0f, 212.0f, body(), ImGuiMouseButton_Right);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace zelvo::editor
