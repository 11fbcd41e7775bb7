#pragma once

// What the editor's GUI tests on X11 share: the fixture that hosts one instance's
// editor in a format (the palette and where the controls lie: editor_layout.h).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "editor/main_layout.h"
#include "hosts/editor_layout.h"
#include "hosts/hosted_editor.h"

namespace zelvo::test {

class EditorGui : public ::testing::TestWithParam<Format> {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    editor_ = HostedEditor::make(GetParam());
    ASSERT_TRUE(editor_->created());
  }

  // Opens the editor and lets it draw a few frames.
  void open_and_settle(HostedEditor& editor, int x = 0, int y = 0) {
    ASSERT_TRUE(editor.open(x, y));
    editor.pump(std::chrono::milliseconds(300));
  }

  // The controls' places at the default size (the text measured roughly: only the
  // lower panel's and the waveform's rows are used, which do not depend on it).
  static editor::MainLayout default_layout() {
    return editor::compute_main_layout(kDefaultWidth, kDefaultHeight,
                                       [](std::string_view text, float size) {
                                         return 0.6f * size * static_cast<float>(text.size());
                                       });
  }

  // The fill of the active DAC button in a screenshot of the default-sized editor
  // (inside the button's 1-px outline).
  static std::optional<PixelBox> active_dac_button(const Screenshot& shot) {
    return find(shot, kActiveFill, kHeaderLeft, 0, static_cast<int>(shot.width()),
                kUpperRowHeight / 2 + 20);
  }
  // Moves the pointer to (x, y) of the editor's parent and lets frames see it. (Not
  // with --sync: xdotool would wait for a motion that never comes when the pointer
  // is there already.)
  static void point_at(HostedEditor& editor, int x, int y) {
    const X11Parent& parent = *editor.parent();
    ASSERT_TRUE(
        xdotool({"mousemove", std::to_string(parent.x() + x), std::to_string(parent.y() + y)}));
    editor.pump(std::chrono::milliseconds(50));
  }

  // A click at (x, y) of the editor's parent, with frames between the steps so that
  // the editor sees the press and the release apart.
  static void click(HostedEditor& editor, int x, int y, int button = 1) {
    point_at(editor, x, y);
    ASSERT_TRUE(xdotool({"mousedown", std::to_string(button)}));
    editor.pump(std::chrono::milliseconds(50));
    ASSERT_TRUE(xdotool({"mouseup", std::to_string(button)}));
    editor.pump(std::chrono::milliseconds(50));
  }
  static void right_click(HostedEditor& editor, int x, int y) { click(editor, x, y, 3); }

  std::unique_ptr<HostedEditor> editor_;
};

}  // namespace zelvo::test
