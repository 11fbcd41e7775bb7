// The editor's zoom in the built plug-ins in Xvfb, as a person uses it: the
// version badge's menu, Ctrl + wheel and Ctrl + minus, with a host that resizes
// its window as asked and with one that refuses.

#include <cstdio>
#include <filesystem>
#include <string>

#include "hosts/editor_gui_fixture.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;

// Until the host's window is this size.
bool sized(HostedEditor& editor, HostedEditor::Size size) {
  return editor.pump_until([&] { return editor.size() == size; }, 3s);
}

// The editor state inside a saved state (quoted once more there).
bool saved_editor_state(HostedEditor& editor, const std::string& expected) {
  const auto state = editor.saved_state();
  return state && state->find("\"editor-state\":\"" + expected + "\"") != std::string::npos;
}

void wheel_with_ctrl(HostedEditor& editor, const char* button) {
  ASSERT_TRUE(xdotool({"keydown", "ctrl", "click", button, "keyup", "ctrl"}));
  editor.pump(150ms);
}

// Keeps a screenshot for a person to look at, and says where.
void keep(const Screenshot& shot, const std::string& name, Format format) {
  const std::filesystem::path png = std::filesystem::path(::testing::TempDir()) /
                                    (name + (format == Format::Clap ? "_clap" : "_vst3") + ".png");
  shot.save_png(png);
  std::printf("screenshot: %s\n", png.c_str());
}

// The width of the active DAC button's fill at `zoom`, along a line through the
// button above its text (59.5 units down), right of the sound panel (0.39 of the
// width).
int active_dac_width(const Screenshot& shot, double zoom) {
  const auto y = static_cast<int>(59.5 * zoom);
  const auto from = static_cast<int>(0.39 * shot.width());
  const auto box = find(shot, kActiveFill, from, y, static_cast<int>(shot.width()), y + 1);
  return box ? box->right - box->left + 1 : 0;
}

TEST_P(EditorGui, TheBadgesMenuAndTheShortcutsZoomTheWindow) {
  open_and_settle(*editor_);
  click(*editor_, kBadgeX, kBadgeY);
  editor_->pump(100ms);
  const auto menu = editor_->parent()->screenshot();
  ASSERT_TRUE(menu);
  keep(*menu, "editor_zoom_menu", GetParam());

  // 150 %: the host makes its window 1.5 times the size, and the layout follows.
  click(*editor_, kZoomMenuX, zoom_menu_row_y(2));
  ASSERT_TRUE(sized(*editor_, {1260, 777}));
  editor_->pump(200ms);
  const auto zoomed = editor_->parent()->screenshot();
  ASSERT_TRUE(zoomed);
  EXPECT_EQ(zoomed->width(), 1260u);
  EXPECT_NEAR(active_dac_width(*zoomed, 1.5), 1.5 * (kAmigaWidth - 2), 3);
  EXPECT_TRUE(saved_editor_state(*editor_, R"({\"size\":[840,518],\"zoom\":1.5})"));

  // A notch of Ctrl + wheel down over the editor, then Ctrl + minus: back to 100 %.
  point_at(*editor_, 600, 400);
  wheel_with_ctrl(*editor_, "5");
  EXPECT_TRUE(sized(*editor_, {1050, 648}));
  ASSERT_TRUE(xdotool({"key", "ctrl+minus"}));
  EXPECT_TRUE(sized(*editor_, {840, 518}));
  EXPECT_TRUE(saved_editor_state(*editor_, R"({\"size\":[840,518]})"));
}

TEST_P(EditorGui, AHostThatRefusesTheZoomedSizeKeepsItsWindowWithTheLayoutInIt) {
  open_and_settle(*editor_);
  ASSERT_EQ(editor_->host_resize(1400, 858), HostedEditor::Size(1400, 858));
  editor_->grant_resizes(false);
  point_at(*editor_, 700, 500);
  // 125 %, 150 % and 175 % fit in 1400 x 858 pixels (800 x 490 at 175 %); 200 % would
  // leave 700 x 429, less than the minimum, and stays at 175 %.
  for (int notch = 0; notch < 4; ++notch) wheel_with_ctrl(*editor_, "4");
  EXPECT_EQ(editor_->size(), HostedEditor::Size(1400, 858));
  EXPECT_TRUE(saved_editor_state(*editor_, R"({\"size\":[800,490],\"zoom\":1.75})"));
  const auto shot = editor_->parent()->screenshot();
  ASSERT_TRUE(shot);
  keep(*shot, "editor_zoom_refused", GetParam());
  EXPECT_EQ(shot->width(), 1400u);
  EXPECT_NEAR(active_dac_width(*shot, 1.75), 1.75 * (kAmigaWidth - 2), 3);
  // The lower panel's bottom margin is the window's last rows: the layout fills
  // the window and nothing of it is cut off.
  EXPECT_GT(count(*shot, kPanelFill, 0, 850, 1380, 858), 8 * 1300);
}

}  // namespace
}  // namespace zelvo::test
