/*
 * Checks the two ways of choosing the editor's zoom: the menu behind the header's badge, and Ctrl
 * with the wheel or the plus and minus keys. The tests set window_zoom as the zoom currently
 * shown, act through the harness, and then collect the editor's wish with take_zoom_request(). The
 * editor only asks for a zoom; an empty request means that nothing should change. Reading the open
 * menu needs ImGui's internal header, because its window is looked up in the popup stack.
 */
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "editor/toolkit_input.h"
#include "editor_fixture.h"
#include "params/editor.h"

namespace zelvo::test {

using namespace zelvo::editor;

namespace {

class EditorZoomTest : public EditorTest {
 protected:
  // The badge's menu, open, as a frame left it.
  ImGuiWindow* menu() const {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    // The last entry is the popup opened most recently; an empty stack means the menu is closed.
    return g.OpenPopupStack.empty() ? nullptr : g.OpenPopupStack.back().Window;
  }
  // Where the menu shows zoom `index` of params::kEditorZooms: below the title, a row
  // of the menu's text (10.5) and spacing (4) each.
  Point row_of(const ImGuiWindow& window, std::size_t index) const {
    // The extra 1 skips the title's row. For index 2 the row starts 6 + 3 * 14.5 = 49.5 below the
    // window's top, and the point returned lies 5 further down.
    const float top = window.Pos.y + 6.0f + static_cast<float>(index + 1) * 14.5f;
    return {window.Pos.x + window.Size.x / 2.0f, top + 5.0f};
  }
  // Holds the key for exactly one frame and releases it in the next, so that one call is one key
  // press.
  void press_key(platform::Key key) {
    ui->set_key(params::toolkit_key_slot(key), true);
    frame();
    ui->set_key(params::toolkit_key_slot(key), false);
    frame();
  }
};

TEST_F(EditorZoomTest, TheBadgeOpensAMenuOfTheFiveZoomsBelowItAndAClickChoosesOne) {
  for (std::size_t index = 0; index < params::kEditorZooms.size(); ++index) {
    SCOPED_TRACE(index);
    window_zoom = 1.5f;
    click(layout.header.badge);
    ImGuiWindow* open = menu();
    ASSERT_NE(open, nullptr);
    const Rect shown = Rect::sized(open->Pos.x, open->Pos.y, open->Size.x, open->Size.y);
    EXPECT_TRUE(shown.inside({0.0f, 0.0f, 840.0f, 518.0f}));
    EXPECT_GE(shown.y0, layout.header.badge.y1);
    EXPECT_NEAR(shown.x1, layout.header.badge.x1, 1.0f);
    // The shown zoom carries the menu's check mark, drawn in the text's colour
    // right of the labels.
    const Point marked = row_of(*open, 2);
    EXPECT_TRUE(ui->drew_colour_in({shown.x1 - 20.0f, marked.y - 5.0f, shown.x1, marked.y + 5.0f},
                                   Rgba{255, 255, 255}));
    // Row 2 is the shown zoom and carries the mark. When it is also the row under test, its
    // neighbour serves as the unmarked one.
    const Point unmarked = row_of(*open, index == 2 ? 1 : index);
    EXPECT_FALSE(ui->drew_colour_in(
        {shown.x1 - 20.0f, unmarked.y - 5.0f, shown.x1, unmarked.y + 5.0f}, Rgba{255, 255, 255}));

    const Point row = row_of(*open, index);
    ui->click(row.x, row.y, body());
    ui->idle(30, body());
    EXPECT_EQ(menu(), nullptr);
    const float zoom = params::kEditorZooms[index];
    // Choosing the zoom already shown closes the menu but asks for nothing.
    EXPECT_EQ(editor.take_zoom_request(), zoom == 1.5f ? std::nullopt : std::optional(zoom));
  }
}

TEST_F(EditorZoomTest, CtrlWheelAndCtrlPlusOrMinusStepThroughTheZoomsToTheEnds) {
  const Rect& bar = layout.sound.bars[0];
  struct Case {
    const char* action;
    float shown;
    std::function<void()> act;
    std::optional<float> chosen;
  };
  const auto wheel = [&](float notches, bool ctrl, bool over_window = true) {
    // Copies the arguments, because the returned function runs long after this call has ended.
    return [=, this] {
      ui->set_ctrl(ctrl);
      if (over_window) {
        ui->move_to(bar.centre_x(), bar.centre_y());
      } else {
        ui->leave();
      }
      ui->wheel(notches);
      frame();
      ui->set_ctrl(false);
    };
  };
  const auto key = [&](platform::Key pressed, bool ctrl) {
    return [=, this] {
      ui->set_ctrl(ctrl);
      press_key(pressed);
      ui->set_ctrl(false);
    };
  };
  const Case cases[] = {
      {"a notch up", 1.0f, wheel(1.0f, true), 1.25f},
      {"three notches up", 1.0f, wheel(3.0f, true), 1.75f},
      {"past the largest", 1.75f, wheel(3.0f, true), 2.0f},
      {"a notch down", 1.5f, wheel(-1.0f, true), 1.25f},
      {"down at the smallest", 1.0f, wheel(-1.0f, true), std::nullopt},
      {"without Ctrl", 1.0f, wheel(1.0f, false), std::nullopt},
      {"away from the window", 1.0f, wheel(1.0f, true, false), std::nullopt},
      {"Ctrl + plus", 1.25f, key(platform::Key::Plus, true), 1.5f},
      {"Ctrl + plus at the largest", 2.0f, key(platform::Key::Plus, true), std::nullopt},
      {"Ctrl + minus", 2.0f, key(platform::Key::Minus, true), 1.75f},
      {"minus alone", 2.0f, key(platform::Key::Minus, false), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    // Steps count from the zoom shown: three notches from 1.0 pass 1.25 and 1.5 to reach 1.75,
    // while three from 1.75 stop at the largest, 2.0.
    window_zoom = c.shown;
    const float tune = params->tune.value();
    gestures.clear();
    c.act();
    EXPECT_EQ(editor.take_zoom_request(), c.chosen);
    // The zoom takes the wheel: the bar under the pointer stays.
    if (c.chosen) {
      EXPECT_EQ(params->tune.value(), tune);
      EXPECT_TRUE(gestures.calls.empty());
    }
    ui->idle(2, body());
  }
  // Half notches, as a touchpad sends them, step once they make a whole one.
  window_zoom = 1.0f;
  // The first half is kept although it asks for nothing; the second completes 0.5 + 0.5 = 1 and
  // gives a single step.
  wheel(0.5f, true)();
  EXPECT_EQ(editor.take_zoom_request(), std::nullopt);
  wheel(0.5f, true)();
  EXPECT_EQ(editor.take_zoom_request(), 1.25f);
}

}  // namespace
}  // namespace zelvo::test
