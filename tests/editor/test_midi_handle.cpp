// The MIDI handle in the waveform's corner, headless: what it writes to the
// user's cache folder and asks of the window, and what a drag that went nowhere
// leaves behind (nothing).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "editor/wave_math.h"
#include "editor_fixture.h"
#include "support/cache_home.h"
#include "zelvo/midi_file.h"

namespace zelvo::test {
namespace {

using namespace zelvo::editor;

class MidiHandle : public EditorTest {
 protected:
  void SetUp() override {
    params->play_mode.set_plain(static_cast<float>(dsp::PlayMode::Slice));
    publish_slices({0.0f, 0.25f, 0.5f, 0.75f});
    frame();
  }

  // A press on the handle that moves away: the drag out of the window begins.
  params::WindowRequests drag_out() {
    ui->move_to(handle.centre_x(), handle.centre_y());
    frame();
    ui->press();
    frame();
    ui->move_by(-30.0f, 20.0f);
    frame();
    return editor.take_window_requests();
  }
  void drag_ends(bool dropped) {
    ui->release();
    input.file_drag_ended = dropped;
    frame();
  }

  TemporaryCacheHome cache;
  Rect handle = midi_handle_rect(wave_geometry(layout.wave, 1.0f, 0.0f));
  std::filesystem::path part = cache.instrument_folder() / "sine.mid";
};

std::vector<std::uint8_t> bytes_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(MidiHandle, ADragOutTakesTheSlicesAsAMidiPartFromTheUsersCache) {
  const params::WindowRequests asked = drag_out();
  ASSERT_EQ(asked.file_drag, part);
  EXPECT_FALSE(asked.clipboard_text);
  // One note per slice, a quarter of the second-long sample apart at 120 bpm.
  const auto song = cli::parse_midi(bytes_of(part));
  ASSERT_TRUE(std::holds_alternative<cli::MidiSong>(song));
  const std::vector<cli::TimedEvent>& events = std::get<cli::MidiSong>(song).events;
  ASSERT_EQ(events.size(), 8u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(events[2 * i].event.note, 48 + i);
    EXPECT_NEAR(events[2 * i].seconds, 0.25 * static_cast<double>(i), 1e-3);
  }
  EXPECT_TRUE(editor.ui_state().drag_target == DragTarget::none()) << "the waveform stays put";
  drag_ends(true);
  EXPECT_TRUE(std::filesystem::exists(part)) << "dropped: the target has it";
  EXPECT_FALSE(editor.take_window_requests().file_drag) << "asked once";
}

TEST_F(MidiHandle, ADragThatWentNowhereTakesItsFileAway) {
  ASSERT_TRUE(drag_out().file_drag);
  ASSERT_TRUE(std::filesystem::exists(part));
  drag_ends(false);
  EXPECT_FALSE(std::filesystem::exists(part));
  // Unless its path was copied before: the clipboard names it.
  click(handle);
  const params::WindowRequests copied = editor.take_window_requests();
  ASSERT_TRUE(copied.clipboard_text);
  EXPECT_EQ(std::filesystem::path(*copied.clipboard_text), part);
  EXPECT_FALSE(copied.file_drag);
  ASSERT_TRUE(drag_out().file_drag);
  drag_ends(false);
  EXPECT_TRUE(std::filesystem::exists(part));
}

TEST_F(MidiHandle, AFolderThatCannotBeMadeIsShownAndAsksNothing) {
  std::ofstream(cache.path() / "Taluvane") << "a file where the folder would go";
  EXPECT_FALSE(drag_out().file_drag);
  drag_ends(false);
  click(handle);
  EXPECT_FALSE(editor.take_window_requests().clipboard_text);
  EXPECT_FALSE(editor.ui_state().midi_part.error.empty());
  frame();
  EXPECT_TRUE(ui->drew_colour_in(handle, palette::alert));
}

TEST_F(MidiHandle, OnlySliceModeHasIt) {
  params->play_mode.set_plain(static_cast<float>(dsp::PlayMode::Chromatic));
  frame();
  EXPECT_FALSE(ui->drew_colour_in(handle, palette::accent));
  click(handle);
  EXPECT_FALSE(drag_out().file_drag);
  EXPECT_FALSE(std::filesystem::exists(part));
}

}  // namespace
}  // namespace zelvo::test
