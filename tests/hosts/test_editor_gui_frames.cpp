// When the editor of the built plug-ins goes on the screen, as DAWs host it: only
// when its picture changes, at once when it does, never while the host keeps it
// hidden, and back at once when shown again. Frames are counted by their swaps
// (window/swap_counter.h); the host's timer ticks every 16 ms.

#include <atomic>
#include <thread>

#include "hosts/clap_host.h"
#include "hosts/editor_gui_fixture.h"
#include "window/swap_counter.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using Kind = HostGesture::Kind;

// The TUNE bar's middle, at the top of the sound panel.
constexpr int kTuneX = 200;
constexpr int kTuneY = 18;
// The NORM button, right of PREVIEW (C3), which has a tooltip.
constexpr int kNormX = 462;
constexpr int kNormY = 98;

std::uintptr_t editor_window_of(const HostedEditor& editor) {
  const std::vector<std::uintptr_t> children = editor.parent()->children();
  return children.size() == 1 ? children.front() : 0;
}

int presented(const HostedEditor& editor) { return swaps_of(editor_window_of(editor)); }

// Turns the host's loop until the editor presents a frame, at most `ticks` times.
bool presents_within(HostedEditor& editor, int ticks) {
  const int before = presented(editor);
  for (int tick = 0; tick < ticks; ++tick) {
    editor.frame();
    if (presented(editor) > before) return true;
    std::this_thread::sleep_for(16ms);
  }
  return false;
}

// The frames presented while the host's loop turns for `time`.
int presented_during(HostedEditor& editor, std::chrono::milliseconds time) {
  const int before = presented(editor);
  editor.pump(time);
  return presented(editor) - before;
}

bool viewable(const HostedEditor& editor) {
  return editor.parent()->viewable(editor_window_of(editor));
}

// A press on the TUNE bar moved along it: a gesture begun and not ended.
void begin_a_drag(HostedEditor& editor) {
  const X11Parent& parent = *editor.parent();
  const auto at = [&](int x) {
    return xdotool(
        {"mousemove", std::to_string(parent.x() + x), std::to_string(parent.y() + kTuneY)});
  };
  ASSERT_TRUE(at(kTuneX));
  editor.pump(50ms);
  ASSERT_TRUE(xdotool({"mousedown", "1"}));
  editor.pump(50ms);
  ASSERT_TRUE(at(kTuneX + 20));
  editor.pump(50ms);
}

using EditorFrames = EditorGui;

TEST_P(EditorFrames, IdleDrawsNothingAndAHostsChangeIsOnTheScreenAtTheNextTick) {
  open_and_settle(*editor_);
  EXPECT_GE(presented(*editor_), 1);
  EXPECT_EQ(presented_during(*editor_, 500ms), 0);
  // The host moves a parameter itself, as its automation does.
  editor_->set_from_host(id_of("tune"), 0.75);
  EXPECT_TRUE(presents_within(*editor_, 1));
  editor_->pump(200ms);
  EXPECT_EQ(presented_during(*editor_, 300ms), 0);
}

// How many pixels two pictures of the same size differ in.
int pixels_apart(const Screenshot& one, const Screenshot& other) {
  int apart = 0;
  for (unsigned y = 0; y < one.height(); ++y) {
    for (unsigned x = 0; x < one.width(); ++x) apart += one.at(x, y) == other.at(x, y) ? 0 : 1;
  }
  return apart;
}

TEST_P(EditorFrames, ThePointerDrawsUntilTheEditorSettlesItsTooltipIncluded) {
  open_and_settle(*editor_);
  const int before_moves = presented(*editor_);
  for (int step = 4; step >= 0; --step) point_at(*editor_, kNormX - 8 * step, kNormY + 8 * step);
  EXPECT_GT(presented(*editor_), before_moves);
  // Resting on the button, its tooltip comes after half a second; then nothing moves.
  const auto resting = editor_->parent()->screenshot();
  editor_->pump(1000ms);
  const auto tooltip = editor_->parent()->screenshot();
  EXPECT_EQ(presented_during(*editor_, 500ms), 0);
  ASSERT_TRUE(resting && tooltip);
  EXPECT_GT(pixels_apart(*resting, *tooltip), 100);
}

TEST_P(EditorFrames, ASoundingNoteDrawsOnEveryTick) {
  ASSERT_TRUE(editor_->activate());
  open_and_settle(*editor_);
  editor_->set_from_host(id_of("loop"), 1.0);
  std::atomic<bool> playing{true};
  std::jthread audio([&] {
    editor_->play(60);
    // 512 frames at 48 kHz: a block every 10.7 ms.
    while (playing.load()) {
      editor_->play();
      std::this_thread::sleep_for(10ms);
    }
  });
  editor_->pump(200ms);
  // The playhead moves some pixels from one tick to the next: every tick presents
  // (or nearly, when a slow machine plays no block between two).
  const int before = presented(*editor_);
  constexpr int kTicks = 40;
  for (int tick = 0; tick < kTicks; ++tick) {
    editor_->frame();
    std::this_thread::sleep_for(16ms);
  }
  playing = false;
  EXPECT_GE(presented(*editor_) - before, kTicks / 2);
}

TEST_P(EditorFrames, NothingWhileTheHostHidesItsWindowWhichEndsADrag) {
  open_and_settle(*editor_);
  editor_->gestures();
  begin_a_drag(*editor_);
  const std::uint32_t tune = id_of("tune");
  std::vector<HostGesture> heard = editor_->gestures();
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.front(), (HostGesture{Kind::Begin, tune}));

  // Ardour closes a plug-in's window by unmapping it and keeps the editor.
  editor_->parent()->set_mapped(false);
  editor_->pump(100ms);
  heard = editor_->gestures();
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back(), (HostGesture{Kind::End, tune}));
  editor_->set_from_host(tune, 0.2);
  EXPECT_EQ(presented_during(*editor_, 300ms), 0);
  ASSERT_TRUE(xdotool({"mouseup", "1"}));

  editor_->parent()->set_mapped(true);
  EXPECT_TRUE(presents_within(*editor_, 2));
  editor_->pump(300ms);
  EXPECT_TRUE(editor_->gestures().empty());
  EXPECT_EQ(presented_during(*editor_, 300ms), 0);
}

INSTANTIATE_TEST_SUITE_P(BothFormats, EditorFrames, ::testing::Values(Format::Clap, Format::Vst3),
                         [](const auto& format) {
                           return format.param == Format::Clap ? "Clap" : "Vst3";
                         });

// CLAP's own calls: a scanner's bare host, show and hide.
using ClapEditorFrames = EditorGui;

TEST_P(ClapEditorFrames, AScannersBareHostSeesTheGuiAndAHostWithTimersOpensIt) {
  {
    // As Qtractor's scanner: made, asked and destroyed, in this same process.
    ClapPlugin scanned(kClapId, nullptr, kBareHost);
    ASSERT_TRUE(scanned.created());
    const clap_plugin_gui_t* gui = scanned.gui();
    ASSERT_NE(gui, nullptr);
    EXPECT_TRUE(gui->is_api_supported(scanned.raw(), CLAP_WINDOW_API_X11, false));
    // Its create cannot drive frames, and says so.
    EXPECT_FALSE(gui->create(scanned.raw(), CLAP_WINDOW_API_X11, false));
  }
  ASSERT_TRUE(editor_->open());
  EXPECT_TRUE(presents_within(*editor_, 3));
  editor_->pump(200ms);
  const auto shot = editor_->parent()->screenshot();
  ASSERT_TRUE(shot);
  EXPECT_TRUE(active_dac_button(*shot));
}

TEST_P(ClapEditorFrames, AnEditorNeverShownDrawsNothing) {
  ASSERT_TRUE(editor_->open(0, 0, false));
  editor_->pump(300ms);
  ASSERT_NE(editor_window_of(*editor_), 0u);
  EXPECT_EQ(presented(*editor_), 0);
  EXPECT_FALSE(viewable(*editor_));
  ASSERT_TRUE(editor_->show(true));
  EXPECT_TRUE(presents_within(*editor_, 2));
  EXPECT_TRUE(viewable(*editor_));
}

TEST_P(ClapEditorFrames, HiddenAndShownAThousandTimesFromADragHeld) {
  open_and_settle(*editor_);
  editor_->gestures();
  begin_a_drag(*editor_);
  ASSERT_TRUE(editor_->show(false));
  editor_->frame();
  const std::vector<HostGesture> heard = editor_->gestures();
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back(), (HostGesture{Kind::End, id_of("tune")}));
  ASSERT_TRUE(xdotool({"mouseup", "1"}));

  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(editor_->show(true));
    if (i % 50 == 0) editor_->frame();
    ASSERT_TRUE(editor_->show(false));
    if (i % 50 == 25) editor_->frame();
  }
  const int hidden = presented(*editor_);
  editor_->pump(100ms);
  EXPECT_EQ(presented(*editor_), hidden);
  EXPECT_FALSE(viewable(*editor_));
  ASSERT_TRUE(editor_->show(true));
  EXPECT_TRUE(presents_within(*editor_, 2));
  EXPECT_TRUE(viewable(*editor_));
  editor_->pump(200ms);
  EXPECT_TRUE(editor_->gestures().empty());
  EXPECT_TRUE(active_dac_button(*editor_->parent()->screenshot()));
}

INSTANTIATE_TEST_SUITE_P(ClapOnly, ClapEditorFrames, ::testing::Values(Format::Clap),
                         [](const auto&) { return "Clap"; });

}  // namespace
}  // namespace zelvo::test
