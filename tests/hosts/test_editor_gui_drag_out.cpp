// The MIDI handle of the built plug-ins' editor in Xvfb, as a person uses it: the
// slices dragged out onto another program's window (a small XDND target of the
// tests' own), a drag that ends nowhere, on a window that refuses it or on the
// editor itself, and a click that copies the part's path.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "editor/wave_math.h"
#include "hosts/editor_gui_fixture.h"
#include "platform/uri_list.h"
#include "support/cache_home.h"
#include "window/running_program.h"
#include "zelvo/midi_file.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;

// The target's window on the screen, right of the editor's.
constexpr int kTargetX = 1000, kTargetY = 200, kTargetSide = 300;

std::vector<std::uint8_t> bytes_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DragOut : public EditorGui {
 protected:
  void SetUp() override {
    EditorGui::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(editor_->activate());
    open_and_settle(*editor_);
    // As a person slices the built-in sample: CHOP to Beat 16, then AUTO SLICE.
    click(*editor_, centre_x(layout_.lower.chop), centre_y(layout_.lower.chop));
    click(*editor_, centre_x(layout_.lower.auto_slice), centre_y(layout_.lower.auto_slice));
    editor_->pump(100ms);
  }

  static int centre_x(const editor::Rect& r) { return static_cast<int>(r.centre_x()); }
  static int centre_y(const editor::Rect& r) { return static_cast<int>(r.centre_y()); }

  // Presses on the handle and drags to (x, y) of the screen in steps, releases
  // (after Escape typed into `escape_in`, a window of the screen, when given), and
  // turns the editor's loop a while. Whether the part's file was there while the
  // button was held.
  bool drag_handle_to(int x, int y, std::optional<std::string> escape_in = std::nullopt) {
    const X11Parent& parent = *editor_->parent();
    const int from_x = parent.x() + centre_x(handle_), from_y = parent.y() + centre_y(handle_);
    point_at(*editor_, centre_x(handle_), centre_y(handle_));
    EXPECT_TRUE(xdotool({"mousedown", "1"}));
    editor_->pump(50ms);
    for (int step = 1; step <= 6; ++step) {
      const int at_x = from_x + (x - from_x) * step / 6, at_y = from_y + (y - from_y) * step / 6;
      EXPECT_TRUE(xdotool({"mousemove", std::to_string(at_x), std::to_string(at_y)}));
      editor_->pump(50ms);
    }
    const bool written = std::filesystem::exists(part_);
    if (escape_in) {
      EXPECT_TRUE(xdotool({"windowfocus", "--sync", *escape_in}));
      EXPECT_TRUE(xdotool({"key", "Escape"}));
      editor_->pump(100ms);
    }
    EXPECT_TRUE(xdotool({"mouseup", "1"}));
    editor_->pump(200ms);
    return written;
  }

  // What the program printed, up to the line that starts with `last`.
  std::vector<std::string> lines_until(RunningProgram& program, const std::string& last) {
    std::vector<std::string> lines;
    editor_->pump_until([&] {
      while (auto line = program.next_line()) lines.push_back(*line);
      return !lines.empty() && lines.back().starts_with(last);
    });
    return lines;
  }

  RunningProgram target(bool refuse) {
    std::vector<std::string> argv = {ZELVO_XDND_TARGET, std::to_string(kTargetX),
                                     std::to_string(kTargetY), std::to_string(kTargetSide),
                                     std::to_string(kTargetSide)};
    if (refuse) argv.push_back("--refuse");
    return RunningProgram(argv);
  }

  TemporaryCacheHome cache_;
  const editor::MainLayout layout_ = default_layout();
  const editor::Rect handle_ =
      editor::midi_handle_rect(editor::wave_geometry(layout_.wave, 1.0f, 0.0f));
  const std::filesystem::path part_ = cache_.instrument_folder() / "Built-in Amiga Stab (C3).mid";
};

TEST_P(DragOut, TheSlicesLandOnAnotherProgramsWindowAsAMidiPart) {
  RunningProgram program = target(false);
  ASSERT_TRUE(program.started());
  ASSERT_EQ(lines_until(program, "window").size(), 1u);
  EXPECT_TRUE(drag_handle_to(kTargetX + kTargetSide / 2, kTargetY + kTargetSide / 2));
  const std::vector<std::string> lines = lines_until(program, "dropped");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "entered");
  // The file as a URI, in the user's cache folder, holding one note per slice.
  EXPECT_EQ(lines.back(), "dropped " + platform::file_uri(part_) + "|");
  const auto song = cli::parse_midi(bytes_of(part_));
  ASSERT_TRUE(std::holds_alternative<cli::MidiSong>(song));
  const std::vector<cli::TimedEvent>& events = std::get<cli::MidiSong>(song).events;
  ASSERT_EQ(events.size(), 32u);
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(events[2 * i].event.note, 48 + i);
  const auto shot = editor_->parent()->screenshot();
  ASSERT_TRUE(shot);
  shot->save_png(std::filesystem::path(ZELVO_SCREENSHOT_DIR) / "drag_out.png");
}

// Nothing is left where the user did not ask: the file the drag took along goes,
// and the editor takes the pointer as before.
TEST_P(DragOut, ADragThatEndsNowhereLeavesNothing) {
  RunningProgram refusing = target(true);
  ASSERT_EQ(lines_until(refusing, "window").size(), 1u);
  const struct {
    const char* name;
    int x, y;
  } ends[] = {
      {"on a window that refuses", kTargetX + 20, kTargetY + 20},
      {"on no window", 1500, 900},
      {"on the editor itself", 300, 300},
  };
  for (const auto& end : ends) {
    SCOPED_TRACE(end.name);
    EXPECT_TRUE(drag_handle_to(end.x, end.y)) << "the drag took the file along";
    EXPECT_TRUE(editor_->pump_until([&] { return !std::filesystem::exists(part_); }));
  }
  EXPECT_EQ(lines_until(refusing, "left").back(), "left");
  // Still the editor's pointer: a click on CLEAN chooses it.
  const editor::Rect clean = layout_.header.dac_buttons[3];
  click(*editor_, centre_x(clean), centre_y(clean));
  EXPECT_DOUBLE_EQ(editor_->normalized_value(id_of("dac")), 1.0);
}

// Escape cancels the drag wherever the keyboard's focus is, even over a window
// that would take the file; the release that follows is still the editor's.
TEST_P(DragOut, EscapeCancelsTheDragOverAWindowThatWouldTakeIt) {
  RunningProgram program = target(false);
  const std::vector<std::string> window = lines_until(program, "window ");
  ASSERT_EQ(window.size(), 1u);
  EXPECT_TRUE(
      drag_handle_to(kTargetX + kTargetSide / 2, kTargetY + kTargetSide / 2, window[0].substr(7)));
  EXPECT_EQ(lines_until(program, "left"), (std::vector<std::string>{"entered", "left"}));
  EXPECT_TRUE(editor_->pump_until([&] { return !std::filesystem::exists(part_); }));
  const editor::Rect clean = layout_.header.dac_buttons[3];
  click(*editor_, centre_x(clean), centre_y(clean));
  EXPECT_DOUBLE_EQ(editor_->normalized_value(id_of("dac")), 1.0);
}

TEST_P(DragOut, AClickCopiesTheFilesPath) {
  click(*editor_, centre_x(handle_), centre_y(handle_));
  ASSERT_TRUE(std::filesystem::exists(part_));
  RunningProgram paste({ZELVO_XDND_TARGET, "clipboard"});
  const std::vector<std::string> lines = lines_until(paste, "clipboard");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "clipboard " + part_.string());
}

INSTANTIATE_TEST_SUITE_P(BothFormats, DragOut, ::testing::Values(Format::Clap, Format::Vst3),
                         [](const auto& format) {
                           return format.param == Format::Clap ? "Clap" : "Vst3";
                         });

}  // namespace
}  // namespace zelvo::test
