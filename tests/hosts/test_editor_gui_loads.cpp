// Files that reach the editor of the built plug-ins in Xvfb, as a person gives
// them: chosen in the system's dialog after a click on LOAD, a path pasted from
// the clipboard, a file dropped from a file manager. The test plays the clipboard
// owner and the drag source itself.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/editor_gui_fixture.h"
#include "params/json_text.h"
#include "platform/child_process.h"
#include "support/audio_fixtures.h"
#include "support/temp_dir.h"
#include "window/x_clients.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;

// A tone that sounds nothing like the built-in stab.
std::filesystem::path tone_file(const TempDir& dir) {
  std::filesystem::path path = dir / "tone.wav";
  EXPECT_EQ(write_tone_file(path, AudioFormat::Wav, 44100, 1, 44100), "");
  return path;
}

// The peaks of note 60's first blocks: what the instance plays.
std::vector<float> note_signature(HostedEditor& editor) {
  std::vector<float> peaks{editor.play(60)};
  for (int block = 0; block < 16; ++block) peaks.push_back(editor.play());
  return peaks;
}

// The status row, in the header panel under the analysis buttons.
constexpr int kStatusLeft = 340, kStatusTop = 112, kStatusRight = 780, kStatusBottom = 130;

// How many pixels of the status row two screenshots show differently.
int status_change(const Screenshot& before, const Screenshot& after) {
  int changed = 0;
  for (int y = kStatusTop; y < kStatusBottom; ++y) {
    for (int x = kStatusLeft; x < kStatusRight; ++x) {
      const auto ux = static_cast<unsigned>(x), uy = static_cast<unsigned>(y);
      changed += !(before.at(ux, uy) == after.at(ux, uy));
    }
  }
  return changed;
}

// Whether the saved state names the file: the load has finished then, with the
// status told and the sample published.
bool loaded(HostedEditor& editor, const std::filesystem::path& file) {
  const auto state = editor.saved_state();
  return state && state->find(file.filename().string()) != std::string::npos;
}

TEST_P(EditorGui, APastedQuotedPathLoadsTheFile) {
  ASSERT_TRUE(editor_->activate());
  const TempDir dir;
  const std::filesystem::path file = tone_file(dir);
  const std::vector<float> built_in = note_signature(*editor_);
  open_and_settle(*editor_);
  const auto before = editor_->parent()->screenshot();
  ClipboardOwner clipboard("  \"" + file.string() + "\"\n", {});
  editor_->serve_with([&] { clipboard.serve(); });
  // A click on the sample's name, which does nothing but give the editor the
  // keyboard, then the shortcut.
  click(*editor_, 200, kUpperRowHeight + 16);
  ASSERT_TRUE(xdotool({"key", "ctrl+v"}));
  EXPECT_TRUE(editor_->pump_until([&] { return loaded(*editor_, file); }));
  EXPECT_GT(clipboard.requests(), 0);
  // The status line tells of the load.
  editor_->pump(100ms);
  EXPECT_GT(status_change(*before, *editor_->parent()->screenshot()), 50);
  // The engine takes the new sample at its next block.
  editor_->play();
  EXPECT_NE(note_signature(*editor_), built_in);

  // Files copied in a file manager paste as files too: its file list comes first.
  const std::filesystem::path copied = dir / "copied tone.wav";
  std::filesystem::copy_file(file, copied);
  std::string uri = "file://" + copied.string();
  uri.replace(uri.find(' '), 1, "%20");
  const std::string copied_files = "copy\n" + uri;
  ClipboardOwner file_manager(file.string(), {true, true, copied_files.c_str()});
  editor_->serve_with([&] { file_manager.serve(); });
  ASSERT_TRUE(xdotool({"key", "ctrl+v"}));
  EXPECT_TRUE(editor_->pump_until([&] { return loaded(*editor_, copied); }));
}

TEST_P(EditorGui, AFileDroppedOnTheEditorLoads) {
  ASSERT_TRUE(editor_->activate());
  const TempDir dir;
  const std::filesystem::path file = tone_file(dir);
  const std::vector<float> built_in = note_signature(*editor_);
  open_and_settle(*editor_);
  const auto before = editor_->parent()->screenshot();
  const std::vector<std::uintptr_t> children = editor_->parent()->children();
  ASSERT_EQ(children.size(), 1u);
  XdndSource source({"text/uri-list"}, "file://" + file.string() + "\r\n");
  editor_->serve_with([&] { source.serve(); });
  source.enter(static_cast<Window>(children[0]), 420, 300);
  EXPECT_TRUE(editor_->pump_until([&] { return source.status_accepts.has_value(); }, 3s));
  EXPECT_EQ(source.status_accepts, true);
  source.drop();
  EXPECT_TRUE(editor_->pump_until([&] { return loaded(*editor_, file); }));
  EXPECT_EQ(source.finished_accepted, true);
  editor_->pump(100ms);
  EXPECT_GT(status_change(*before, *editor_->parent()->screenshot()), 50);
  editor_->play();
  EXPECT_NE(note_signature(*editor_), built_in);
}

// A file whose name is no text, dropped as a file manager names it (%C0%AF, the
// bytes of an overlong "/"): it plays, the state keeps its path exactly, and the
// project reopened in another instance plays it again.
TEST_P(EditorGui, AFileWhoseNameIsNoTextIsSavedExactlyAndFoundAgain) {
  ASSERT_TRUE(editor_->activate());
  const TempDir dir;
  const std::filesystem::path file = dir / "\xC0\xAF.wav";
  ASSERT_EQ(write_tone_file(file, AudioFormat::Wav, 44100, 1, 44100), "");
  const std::vector<float> built_in = note_signature(*editor_);
  open_and_settle(*editor_);
  const std::vector<std::uintptr_t> children = editor_->parent()->children();
  ASSERT_EQ(children.size(), 1u);
  XdndSource source({"text/uri-list"}, "file://" + dir.path().string() + "/%C0%AF.wav\r\n");
  editor_->serve_with([&] { source.serve(); });
  source.enter(static_cast<Window>(children[0]), 420, 300);
  EXPECT_TRUE(editor_->pump_until([&] { return source.status_accepts.has_value(); }, 3s));
  source.drop();
  std::string hex;
  for (const char c : file.string()) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(c));
    hex += digits;
  }
  std::optional<std::string> state;
  EXPECT_TRUE(editor_->pump_until([&] {
    state = editor_->saved_state();
    return state && state->find(R"("sample-path-bytes":"\")" + hex + R"(\"")") != std::string::npos;
  }));
  editor_->play();
  const std::vector<float> dropped = note_signature(*editor_);
  EXPECT_NE(dropped, built_in);

  auto reopened = HostedEditor::make(GetParam());
  ASSERT_TRUE(reopened->created());
  ASSERT_TRUE(state && reopened->load_state(*state));
  ASSERT_TRUE(reopened->activate());
  EXPECT_TRUE(reopened->pump_until([&] { return note_signature(*reopened) == dropped; }));
  EXPECT_EQ(reopened->saved_state(), state);
}

// The system dialog's window, once it shows.
std::optional<std::string> dialog_window() {
  const platform::ProgramRun run =
      platform::run_program({"xdotool", "search", "--onlyvisible", "--class", "zenity"});
  if (run.exit_status != 0 || run.output.empty()) return std::nullopt;
  return run.output.substr(0, run.output.find('\n'));
}

TEST_P(EditorGui, LoadOpensTheSystemDialogAndLoadsTheChosenFile) {
  ASSERT_TRUE(editor_->activate());
  const TempDir dir;
  const std::filesystem::path file = tone_file(dir);
  const std::vector<float> built_in = note_signature(*editor_);
  open_and_settle(*editor_);
  // LOAD, at the right end of the information bar.
  click(*editor_, 800, 175);
  std::optional<std::string> dialog;
  ASSERT_TRUE(editor_->pump_until([&] { return (dialog = dialog_window()).has_value(); }));
  // The user types the path into the dialog's location field (pasted: typed keys
  // race the field's completion) and confirms it.
  ClipboardOwner clipboard(file.string(), {});
  editor_->serve_with([&] { clipboard.serve(); });
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", *dialog}));
  editor_->pump(300ms);
  ASSERT_TRUE(xdotool({"key", "ctrl+l"}));
  editor_->pump(300ms);
  ASSERT_TRUE(xdotool({"key", "ctrl+a", "ctrl+v"}));
  EXPECT_TRUE(editor_->pump_until([&] { return clipboard.delivered(); }, 3s));
  editor_->pump(300ms);
  ASSERT_TRUE(xdotool({"key", "Return"}));
  EXPECT_TRUE(editor_->pump_until([&] { return loaded(*editor_, file); }));
  editor_->play();
  EXPECT_NE(note_signature(*editor_), built_in);
}

// A reopened project whose sample is gone says so in the status line, and LOAD
// opens the dialog in the sample's folder: the user types only a file name there
// and gets the file of that name beside where the sample was.
TEST_P(EditorGui, AProjectWhoseSampleIsGoneSaysSoAndLoadOpensItsFolder) {
  const TempDir dir;
  const std::filesystem::path file = tone_file(dir);
  const std::string project = R"({"fields":{"sample-path":)" +
                              params::json_quote(params::json_quote((dir / "Gone.wav").string())) +
                              "}}";
  open_and_settle(*editor_);
  const auto before = editor_->parent()->screenshot();
  ASSERT_TRUE(editor_->load_state(project));
  ASSERT_TRUE(editor_->activate());
  EXPECT_TRUE(editor_->pump_until(
      [&] { return status_change(*before, *editor_->parent()->screenshot()) > 50; }, 3s));
  const auto shot = editor_->parent()->screenshot();
  const std::filesystem::path png = std::filesystem::path(::testing::TempDir()) /
                                    (std::string("editor_gone_sample_") +
                                     (GetParam() == Format::Clap ? "clap" : "vst3") + ".png");
  shot->save_png(png);
  std::printf("screenshot: %s\n", png.c_str());

  click(*editor_, 800, 175);  // LOAD
  std::optional<std::string> dialog;
  ASSERT_TRUE(editor_->pump_until([&] { return (dialog = dialog_window()).has_value(); }));
  ClipboardOwner clipboard(file.filename().string(), {});
  editor_->serve_with([&] { clipboard.serve(); });
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", *dialog}));
  editor_->pump(300ms);
  ASSERT_TRUE(xdotool({"key", "ctrl+l"}));
  editor_->pump(300ms);
  ASSERT_TRUE(xdotool({"key", "ctrl+a", "ctrl+v"}));
  EXPECT_TRUE(editor_->pump_until([&] { return clipboard.delivered(); }, 3s));
  editor_->pump(300ms);
  ASSERT_TRUE(xdotool({"key", "Return"}));
  EXPECT_TRUE(editor_->pump_until([&] { return loaded(*editor_, file); }));
}

}  // namespace
}  // namespace zelvo::test
