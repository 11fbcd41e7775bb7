// The editor of the built plug-ins in a real X server (Xvfb, Mesa's OpenGL), as a
// DAW hosts it in both formats: embedded in a window the host made, drawn from
// the host's timers, looked at in screenshots and used with the pointer and keys
// through xdotool.

#include <filesystem>
#include <thread>

#include "hosts/editor_gui_fixture.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;

TEST_P(EditorGui, OpensInTheHostsWindowAndShowsThePalette) {
  open_and_settle(*editor_);
  X11Parent& parent = *editor_->parent();
  EXPECT_EQ(parent.children().size(), 1u);
  const auto shot = parent.screenshot();
  ASSERT_TRUE(shot);
  ASSERT_EQ(shot->width(), 840u);
  ASSERT_EQ(shot->height(), 518u);
  const std::filesystem::path png =
      std::filesystem::path(::testing::TempDir()) /
      (std::string("editor_") + (GetParam() == Format::Clap ? "clap" : "vst3") + ".png");
  shot->save_png(png);
  std::printf("screenshot: %s\n", png.c_str());

  // Inside the sound panel's outline, and in the header panel.
  EXPECT_EQ(shot->at(5, 5), kPanelFill);
  EXPECT_EQ(shot->at(kHeaderLeft + 5, 5), kPanelFill);
  // The waveform's bars, below the upper row.
  EXPECT_GT(
      count(*shot, kSignal, 0, kUpperRowHeight + 30, 800, static_cast<int>(shot->height()) - 150),
      200);
  // The first DAC profile's button is active.
  const auto active = active_dac_button(*shot);
  ASSERT_TRUE(active);
  EXPECT_NEAR(active->right - active->left + 1, kAmigaWidth - 2, 2);
}

TEST_P(EditorGui, ATallerWindowGrowsTheWaveformAndKeepsTheLowerPanelAtTheBottom) {
  open_and_settle(*editor_);
  EXPECT_EQ(editor_->host_resize(840, 1000), HostedEditor::Size(840, 1000));
  editor_->pump(200ms);
  const auto shot = editor_->parent()->screenshot();
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->height(), 1000u);
  // The waveform reaches down to 823, where the strip and the lower panel begin;
  // no band of the window's own fill is left below them.
  EXPECT_GT(count(*shot, kWaveFill, 0, 700, 800, 820), 10000);
  EXPECT_EQ(count(*shot, kThemeFill, 0, 700, 840, 1000), 0);
  EXPECT_GT(count(*shot, kPanelFill, 0, 994, 820, 1000), 6 * 800);
  // And it cannot be made smaller than the minimum.
  EXPECT_EQ(editor_->host_resize(100, 100), HostedEditor::Size(760, 480));
}

TEST_P(EditorGui, AClickOnADacButtonIsAGestureTheHostHears) {
  open_and_settle(*editor_);
  const auto shot = editor_->parent()->screenshot();
  ASSERT_TRUE(shot);
  const auto amiga = active_dac_button(*shot);
  ASSERT_TRUE(amiga);
  editor_->gestures();

  // The next button, SP-1200.
  const int sp1200 = next_dac_button(*amiga, kAmigaWidth);
  click(*editor_, sp1200 + kSp1200Width / 2, (amiga->top + amiga->bottom) / 2);
  const std::uint32_t dac = id_of("dac");
  EXPECT_TRUE(editor_->pump_until([&] { return editor_->normalized_value(dac) > 0.3; }, 2s));
  EXPECT_NEAR(editor_->normalized_value(dac), 1.0 / 3.0, 1e-6);
  EXPECT_EQ(editor_->gestures(), (std::vector<HostGesture>{{HostGesture::Kind::Begin, dac},
                                                           {HostGesture::Kind::Value, dac},
                                                           {HostGesture::Kind::End, dac}}));
  // And the editor shows it.
  editor_->pump(100ms);
  const auto after = editor_->parent()->screenshot();
  const auto active = active_dac_button(*after);
  ASSERT_TRUE(active);
  EXPECT_NEAR(active->left, sp1200 + 1, 1);
}

// SYNC cycles its beats and shows the speed it takes at the host's tempo; a right
// click turns it off. The host hears each change.
TEST_P(EditorGui, SyncCyclesItsBeatsAtTheHostsTempoAndARightClickTurnsItOff) {
  const editor::Rect sync = default_layout().lower.sync;
  const int x = static_cast<int>(sync.centre_x()), y = static_cast<int>(sync.centre_y());
  ASSERT_TRUE(editor_->activate());
  editor_->set_tempo(140.0);
  editor_->play();
  open_and_settle(*editor_);
  const auto lit = [&] {
    const auto shot = editor_->parent()->screenshot();
    return shot &&
           count(*shot, kActiveFill, static_cast<int>(sync.x0) + 2, static_cast<int>(sync.y0) + 2,
                 static_cast<int>(sync.x1) - 2, static_cast<int>(sync.y1) - 2) > 100;
  };
  EXPECT_FALSE(lit());
  click(*editor_, x, y);
  click(*editor_, x, y);
  editor_->pump(100ms);
  EXPECT_NEAR(editor_->normalized_value(id_of("sync")), 2.0 / 6.0, 1e-6);
  EXPECT_TRUE(lit());
  // The built-in stab's 0.85 s as two beats at 140 bpm: "SYNC 2 · 0.99x".
  const auto shot = editor_->parent()->screenshot();
  ASSERT_TRUE(shot);
  shot->save_png(std::filesystem::path(::testing::TempDir()) / "sync.png");

  right_click(*editor_, x, y);
  editor_->pump(100ms);
  EXPECT_EQ(editor_->normalized_value(id_of("sync")), 0.0);
  EXPECT_FALSE(lit());
}

TEST_P(EditorGui, PreviewSoundsInTheHostsAudio) {
  ASSERT_TRUE(editor_->activate());
  open_and_settle(*editor_);
  EXPECT_EQ(editor_->play(), 0.0f);
  const auto shot = editor_->parent()->screenshot();
  const auto dac = active_dac_button(*shot);
  ASSERT_TRUE(dac);
  // PREVIEW (C3) opens the row below the DAC row, at the header's content edge.
  const int row_top = dac->bottom + 1 + 6;
  click(*editor_, kHeaderLeft + 15 + 48, row_top + 12);
  float peak = 0.0f;
  for (int block = 0; block < 8; ++block) peak = std::max(peak, editor_->play());
  EXPECT_GT(peak, 0.01f);
  // Once: the request is taken by one block.
  for (int block = 0; block < 200; ++block) editor_->play();
  EXPECT_EQ(editor_->play(), 0.0f);
}

TEST_P(EditorGui, TheGripResizesAndTheStateKeepsTheSize) {
  open_and_settle(*editor_);
  // From inside the grip's corner, 100 right and 60 down in four moves.
  const int x = 840 - 4, y = 518 - 4;
  point_at(*editor_, x, y);
  ASSERT_TRUE(xdotool({"mousedown", "1"}));
  editor_->pump(50ms);
  for (int step = 1; step <= 4; ++step) point_at(*editor_, x + 25 * step, y + 15 * step);
  ASSERT_TRUE(xdotool({"mouseup", "1"}));
  EXPECT_TRUE(editor_->pump_until([&] { return editor_->size() == HostedEditor::Size{940, 578}; }));
  const auto state = editor_->saved_state();
  ASSERT_TRUE(state);
  EXPECT_NE(state->find("940"), std::string::npos) << *state;
  EXPECT_NE(state->find("578"), std::string::npos) << *state;
  // The host's window followed.
  const auto shot = editor_->parent()->screenshot();
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->width(), 940u);
  EXPECT_EQ(shot->height(), 578u);
}

TEST_P(EditorGui, OpensAndClosesAHundredTimesWhileAudioRuns) {
  ASSERT_TRUE(editor_->activate());
  const OpenCloseRun run = open_and_close_while_playing(*editor_, 100, [&] {
    editor_->frame();
    editor_->frame();
  });
  EXPECT_EQ(run.opened, 100);
  EXPECT_GT(run.blocks, 100);
  // And once more, for good.
  open_and_settle(*editor_);
  EXPECT_TRUE(active_dac_button(*editor_->parent()->screenshot()));
}

TEST_P(EditorGui, TwoEditorsAtOnceEachShowTheirOwnInstance) {
  std::unique_ptr<HostedEditor> other = HostedEditor::make(GetParam());
  open_and_settle(*editor_, 0, 0);
  open_and_settle(*other, 900, 0);
  editor_->pump(100ms);
  other->pump(100ms);
  const auto first = editor_->parent()->screenshot();
  const auto second = other->parent()->screenshot();
  const auto amiga = active_dac_button(*first);
  ASSERT_TRUE(amiga);
  ASSERT_TRUE(active_dac_button(*second));

  click(*other, next_dac_button(*amiga, kAmigaWidth) + kSp1200Width / 2,
        (amiga->top + amiga->bottom) / 2);
  const std::uint32_t dac = id_of("dac");
  EXPECT_TRUE(other->pump_until([&] { return other->normalized_value(dac) > 0.3; }, 2s));
  editor_->pump(100ms);
  EXPECT_EQ(editor_->normalized_value(dac), 0.0);
  EXPECT_TRUE(editor_->gestures().empty());
}

TEST_P(EditorGui, TwoEditorsWatchOneConnectionAndTheOneLeftKeepsItsWatch) {
  std::unique_ptr<HostedEditor> other = HostedEditor::make(GetParam());
  open_and_settle(*editor_, 0, 0);
  open_and_settle(*other, 900, 0);
  const std::vector<int> fds = editor_->watched_fds();
  ASSERT_EQ(fds.size(), 1u);
  EXPECT_EQ(other->watched_fds(), fds);
  editor_->close();
  EXPECT_TRUE(editor_->watched_fds().empty());
  EXPECT_EQ(other->watched_fds(), fds);

  // The other editor's input still wakes it through the descriptor alone.
  const auto amiga = active_dac_button(*other->parent()->screenshot());
  ASSERT_TRUE(amiga);
  const auto only_fds_for = [&](std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
      other->run_fds();
      std::this_thread::sleep_for(4ms);
    }
  };
  const X11Parent& parent = *other->parent();
  const int x = parent.x() + next_dac_button(*amiga, kAmigaWidth) + kSp1200Width / 2;
  const int y = parent.y() + (amiga->top + amiga->bottom) / 2;
  ASSERT_TRUE(xdotool({"mousemove", std::to_string(x), std::to_string(y)}));
  only_fds_for(100ms);
  ASSERT_TRUE(xdotool({"mousedown", "1"}));
  only_fds_for(50ms);
  ASSERT_TRUE(xdotool({"mouseup", "1"}));
  only_fds_for(100ms);
  EXPECT_NEAR(other->normalized_value(id_of("dac")), 1.0 / 3.0, 1e-6);
}

TEST_P(EditorGui, AParentDestroyedBeforeTheEditorClosesEndsNothingButTheWindow) {
  ASSERT_TRUE(editor_->activate());
  open_and_settle(*editor_);
  editor_->parent()->destroy();
  editor_->pump(200ms);
  editor_->close();
  // The instance plays on, and opens again in a new parent.
  EXPECT_GT(peak_of_note(*editor_), 0.01f);
  open_and_settle(*editor_);
  EXPECT_TRUE(active_dac_button(*editor_->parent()->screenshot()));
}

TEST_P(EditorGui, TheInstanceDestroyedWithItsEditorOpen) {
  ASSERT_TRUE(editor_->activate());
  open_and_settle(*editor_);
  editor_->destroy_instance();
  editor_->pump(100ms);
  editor_->close();
  editor_->pump(50ms);
  // The host goes on with another instance.
  std::unique_ptr<HostedEditor> next = HostedEditor::make(GetParam());
  open_and_settle(*next);
  EXPECT_TRUE(active_dac_button(*next->parent()->screenshot()));
}

INSTANTIATE_TEST_SUITE_P(BothFormats, EditorGui, ::testing::Values(Format::Clap, Format::Vst3),
                         [](const auto& format) {
                           return format.param == Format::Clap ? "Clap" : "Vst3";
                         });

}  // namespace
}  // namespace zelvo::test
