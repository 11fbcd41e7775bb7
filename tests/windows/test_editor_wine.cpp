// The editor of the built Windows plug-ins as a Windows DAW hosts it, run under
// Wine: embedded in a window the host made, drawn from the host's timers or the
// editor's own (dispatched by the host's message loop), and clicked through the
// system's input queue.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "editor/main_layout.h"
#include "editor/wave_math.h"
#include "hosts/editor_layout.h"
#include "support/cache_home.h"
#include "windows/file_target.h"
#include "windows/gl_capture.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;

// Where the active DAC button's fill (AMIGA 500) lies in the default-sized editor
// at scale 1, as the X11 tests see it on the screen. Wine 8 keeps the frames of an
// OpenGL child window in an X window of their own that it never copies to the
// screen, so the tests click by the layout and look at that X window's pixels.
constexpr PixelBox kAmigaFill{371, 58, 445, 78};

// The pointer at (x, y) of the editor's parent, then a click, with frames between
// the steps so that the editor sees the move, the press and the release apart.
void click(HostedEditor& editor, int x, int y) {
  const HostParent& parent = *editor.parent();
  move_pointer(parent.x() + x, parent.y() + y);
  editor.pump(50ms);
  press_primary_button(true);
  editor.pump(50ms);
  press_primary_button(false);
  editor.pump(50ms);
}

// A click on SP-1200, the button after AMIGA 500, reaches the host as one
// gesture on the DAC parameter, which takes its second step.
void expect_a_dac_click_is_a_gesture(HostedEditor& editor) {
  editor.gestures();
  const int sp1200 = next_dac_button(kAmigaFill, kAmigaWidth);
  click(editor, sp1200 + kSp1200Width / 2, (kAmigaFill.top + kAmigaFill.bottom) / 2);
  const std::uint32_t dac = id_of("dac");
  EXPECT_TRUE(editor.pump_until([&] { return editor.normalized_value(dac) > 0.3; }, 2s));
  EXPECT_NEAR(editor.normalized_value(dac), 1.0 / 3.0, 1e-6);
  EXPECT_EQ(editor.gestures(), (std::vector<HostGesture>{{HostGesture::Kind::Begin, dac},
                                                         {HostGesture::Kind::Value, dac},
                                                         {HostGesture::Kind::End, dac}}));
}

bool have_display() { return std::getenv("DISPLAY") != nullptr; }

class WineEditor : public ::testing::TestWithParam<Format> {
 protected:
  void SetUp() override {
    if (!have_display()) GTEST_SKIP() << "no X display for Wine";
    editor_ = HostedEditor::make(GetParam());
    ASSERT_TRUE(editor_->created());
  }

  static void open_and_settle(HostedEditor& editor) {
    ASSERT_TRUE(editor.open(10, 10));
    editor.pump(300ms);
  }

  std::unique_ptr<HostedEditor> editor_;
};

TEST_P(WineEditor, OpensAsOneVisibleChildOfTheHostsWindow) {
  open_and_settle(*editor_);
  const std::vector<std::uintptr_t> children = editor_->parent()->children();
  ASSERT_EQ(children.size(), 1u);
  const auto child = reinterpret_cast<HWND>(children.front());
  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_EQ(GetWindowLongPtrW(child, GWL_STYLE) & WS_CHILD, WS_CHILD);
  RECT area{};
  ASSERT_TRUE(GetClientRect(child, &area));
  EXPECT_EQ(area.right, static_cast<LONG>(kDefaultWidth));
  EXPECT_EQ(area.bottom, static_cast<LONG>(kDefaultHeight));
  // The host resizes its window and tells the editor: the child follows.
  EXPECT_EQ(editor_->host_resize(900, 600), HostedEditor::Size(900, 600));
  editor_->pump(50ms);
  ASSERT_TRUE(GetClientRect(child, &area));
  EXPECT_EQ(area.right, 900);
  EXPECT_EQ(area.bottom, 600);
}

TEST_P(WineEditor, DrawsThePaletteAtKnownPlaces) {
  open_and_settle(*editor_);
  const std::string picture =
      std::string(ZELVO_CAPTURE_DIR) + "/editor_" + (GetParam() == Format::Clap ? "clap" : "vst3");
  const auto shot =
      GlCapture::take(kDefaultWidth, kDefaultHeight, picture, [&] { editor_->pump(20ms); });
  ASSERT_TRUE(shot);
  std::printf("screenshot: %s.png\n", picture.c_str());
  // Inside the sound panel's outline, and in the header panel.
  EXPECT_EQ(shot->at(5, 5), kPanelFill);
  EXPECT_EQ(shot->at(kHeaderLeft + 5, 5), kPanelFill);
  // The first DAC profile's button is the active one, filled to its outline.
  const int button_area =
      (kAmigaFill.right - kAmigaFill.left + 1) * (kAmigaFill.bottom - kAmigaFill.top + 1);
  EXPECT_GT(count(*shot, kActiveFill, kAmigaFill.left, kAmigaFill.top, kAmigaFill.right + 1,
                  kAmigaFill.bottom + 1),
            button_area / 2);
  // The built-in sample's bars in the waveform, below the upper row.
  EXPECT_GT(count(*shot, kSignal, 0, kUpperRowHeight + 30, 800, kDefaultHeight - 150), 200);
}

TEST_P(WineEditor, AClickOnADacButtonIsAGestureTheHostHears) {
  open_and_settle(*editor_);
  expect_a_dac_click_is_a_gesture(*editor_);
}

TEST_P(WineEditor, OpensAndClosesWhileAudioRuns) {
  ASSERT_TRUE(editor_->activate());
  const OpenCloseRun run = open_and_close_while_playing(*editor_, 20, [&] { editor_->pump(20ms); });
  EXPECT_EQ(run.opened, 20);
  EXPECT_GT(run.blocks, 20);
  // And once more, for good.
  open_and_settle(*editor_);
  expect_a_dac_click_is_a_gesture(*editor_);
}

TEST_P(WineEditor, AParentDestroyedBeforeTheEditorClosesEndsNothingButTheWindow) {
  ASSERT_TRUE(editor_->activate());
  open_and_settle(*editor_);
  editor_->parent()->destroy();
  editor_->pump(200ms);
  editor_->close();
  // The instance plays on, and opens again in a new parent.
  EXPECT_GT(peak_of_note(*editor_), 0.01f);
  open_and_settle(*editor_);
  expect_a_dac_click_is_a_gesture(*editor_);
}

// The MIDI handle dragged out of the editor onto a window of the host's that takes
// files, and onto the editor itself: the system's drag loop holds the host's
// thread (a second thread is the person's hand), and the host's timers fire inside
// it.
TEST_P(WineEditor, TheMidiHandleDragsTheSlicesOutThroughTheSystemsDragLoop) {
  const TemporaryCacheHome cache;
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  Win32Parent track(200, 200, 880, 100);
  FileTarget target(true);
  ASSERT_EQ(RegisterDragDrop(reinterpret_cast<HWND>(track.window()), &target), S_OK);
  open_and_settle(*editor_);
  const editor::MainLayout layout = editor::compute_main_layout(
      kDefaultWidth, kDefaultHeight, [](std::string_view text, float size) {
        return 0.6f * size * static_cast<float>(text.size());
      });
  const auto centre = [](const editor::Rect& r) {
    return POINT{static_cast<LONG>(r.centre_x()), static_cast<LONG>(r.centre_y())};
  };
  // As a person slices the built-in sample: CHOP to Beat 16, then AUTO SLICE.
  click(*editor_, centre(layout.lower.chop).x, centre(layout.lower.chop).y);
  click(*editor_, centre(layout.lower.auto_slice).x, centre(layout.lower.auto_slice).y);
  const POINT handle = centre(editor::midi_handle_rect(editor::wave_geometry(layout.wave, 1, 0)));
  const HostParent& parent = *editor_->parent();
  const POINT on_screen{parent.x() + handle.x, parent.y() + handle.y};
  const std::filesystem::path part = cache.instrument_folder() / L"Built-in Amiga Stab (C3).mid";

  const struct {
    const char* name;
    POINT to;
    bool dropped;
  } drags[] = {{"onto the track", {980, 200}, true}, {"onto the editor itself", {300, 300}, false}};
  for (const auto& drag : drags) {
    SCOPED_TRACE(drag.name);
    move_pointer(on_screen.x, on_screen.y);
    editor_->pump(50ms);
    press_primary_button(true);
    editor_->pump(50ms);
    std::jthread hand = drag_hand({{drag.to.x - 20, drag.to.y}, drag.to}, {primary_up()}, 400ms);
    // Past the toolkit's threshold: the frames that see it start the drag.
    move_pointer(on_screen.x - 30, on_screen.y + 20);
    editor_->pump(1000ms);
    hand.join();
    editor_->pump(100ms);
    EXPECT_EQ(std::filesystem::exists(part), drag.dropped);
  }
  EXPECT_EQ(target.dropped, part.wstring());
  // The editor takes the pointer as before.
  expect_a_dac_click_is_a_gesture(*editor_);
  RevokeDragDrop(reinterpret_cast<HWND>(track.window()));
  OleUninitialize();
}

INSTANTIATE_TEST_SUITE_P(BothFormats, WineEditor, ::testing::Values(Format::Clap, Format::Vst3),
                         [](const auto& format) {
                           return format.param == Format::Clap ? "Clap" : "Vst3";
                         });

// A CLAP host without timer-support: the editor's frames come from a timer of its
// own, which the host's message loop dispatches.
TEST(WineClapEditor, WithoutTheHostsTimersDrawsFromItsOwn) {
  if (!have_display()) GTEST_SKIP() << "no X display for Wine";
  const auto editor = HostedEditor::make(Format::Clap, false);
  ASSERT_TRUE(editor->open(10, 10));
  editor->pump(300ms);
  expect_a_dac_click_is_a_gesture(*editor);
}

}  // namespace
}  // namespace zelvo::test
