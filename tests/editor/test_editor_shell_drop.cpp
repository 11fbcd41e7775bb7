// Windows only: files dropped from the shell onto a real window under the cursor,
// taken by the editor's frames and loaded with the real decoder.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include "editor/load_status.h"
#include "editor_fixture.h"
#include "platform/shell_drop_win32.h"
#include "sample/decode.h"
#include "support/audio_fixtures.h"
#include "support/temp_dir.h"
#include "windows/drop_fixtures.h"

namespace zelvo::test {

using namespace zelvo::sample;

namespace {

class EditorShellDrop : public EditorTest {
 protected:
  EditorShellDrop() {
    // Each load waits for the test before it decodes, so that its Loading text
    // can be seen.
    loads.set_decoder([this](const std::filesystem::path& path, std::stop_token stop) {
      std::unique_lock lock(gate_mutex);
      gate_open.wait(lock, [this] { return releases > 0; });
      --releases;
      lock.unlock();
      return decode_sample_file(path, stop);
    });
    window.point_at();
  }
  ~EditorShellDrop() override {
    release_load();
    loads.wait_until_idle();
  }

  void hover_editor() { ui->move_to(420.0f, 260.0f); }
  void drop(const std::filesystem::path& path) { drop_files(window.handle(), {path.native()}); }
  std::string status() const { return editor.loading().status()->text(); }
  // Lets the waiting load decode and gives the status it ends with.
  std::string finish_load() {
    release_load();
    loads.wait_until_idle();
    return status();
  }
  void release_load() {
    const std::lock_guard lock(gate_mutex);
    ++releases;
    gate_open.notify_all();
  }

  TestWindow window;  // stands for the editor's window, under the cursor
  TempDir files;
  // Loads the test has let go (a semaphore, which mingw-w64's C++ library can
  // fail to wake).
  std::mutex gate_mutex;
  std::condition_variable gate_open;
  int releases = 0;
};

TEST_F(EditorShellDrop, InstallsOnTheWindowUnderTheCursorOnlyOnceThePointerIsOverTheEditor) {
  ui->leave();
  frame();
  frame();
  EXPECT_FALSE(editor.ui_state().drop_installed);
  EXPECT_FALSE(platform::drop_target_registered(window.handle()));

  hover_editor();
  frame();
  EXPECT_TRUE(editor.ui_state().drop_installed);
  EXPECT_EQ(editor.ui_state().drop_window, window.handle());
  EXPECT_TRUE(platform::drop_target_registered(window.handle()));
}

TEST_F(EditorShellDrop, AReopenedEditorTakesTheDropsOfItsNewWindow) {
  ASSERT_EQ(write_tone_file(files / "again.wav", AudioFormat::Wav, 44100, 1, 4410), "");
  hover_editor();
  frame();
  ASSERT_EQ(editor.ui_state().drop_window, window.handle());

  // The host closes the editor's window and opens a new one.
  window.destroy();
  TestWindow reopened;
  reopened.point_at();
  ui = std::make_unique<ImGuiHarness>(840.0f, 518.0f, 1.0f,
                                      [this](float scale) { editor.setup(scale); });
  frame();
  hover_editor();
  frame();
  EXPECT_EQ(editor.ui_state().drop_window, reopened.handle());
  drop_files(reopened.handle(), {(files / "again.wav").native()});
  frame();
  EXPECT_EQ(status(), "LOADING AGAIN.WAV...");
  EXPECT_EQ(finish_load().rfind("LOADED again.wav", 0), 0u) << status();
}

TEST_F(EditorShellDrop, ADroppedFileLoadsLikeOneChosenInTheDialog) {
  ASSERT_EQ(write_tone_file(files / "Kick.wav", AudioFormat::Wav, 44100, 2, 66150), "");
  ASSERT_EQ(write_tone_file(files / u8"t\u00F6ne \u266A.wav", AudioFormat::Wav, 44100, 1, 4410),
            "");
  std::ofstream(files / "notes.txt") << "not audio";
  std::filesystem::create_directory(files / "folder.wav");
  std::ofstream(files / "gone.wav") << "soon gone";
  const struct {
    std::filesystem::path name;
    const char* loading;
    const char* outcome;  // the start of the status the load ends with
  } cases[] = {
      {"Kick.wav", "LOADING KICK.WAV...", "LOADED Kick.wav (1.50s \u00B7 "},
      {u8"t\u00F6ne \u266A.wav", "LOADING T\u00D6NE \u266A.WAV...",
       "LOADED t\u00F6ne \u266A.wav (0.10s \u00B7 "},
      {"notes.txt", "LOADING NOTES.TXT...", "ERROR: Unsupported file extension '.txt'"},
      {"folder.wav", "LOADING FOLDER.WAV...", "ERROR: Failed to stat file: Is a directory"},
      {"gone.wav", "LOADING GONE.WAV...", "ERROR: Failed to stat file: No such file or directory"},
  };
  hover_editor();
  frame();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loading);
    drop(files / c.name);
    if (c.name == "gone.wav") std::filesystem::remove(files / c.name);
    frame();
    EXPECT_EQ(status(), c.loading);
    EXPECT_EQ(finish_load().rfind(c.outcome, 0), 0u) << status();
  }
  EXPECT_EQ(slot->display()->name(), "t\u00F6ne \u266A.wav");
}

TEST_F(EditorShellDrop, TwoDropsBeforeAFrameLoadOnTwoFramesInDropOrder) {
  for (const char* name : {"first.wav", "second.wav"}) {
    ASSERT_EQ(write_tone_file(files / name, AudioFormat::Wav, 44100, 1, 4410), "");
  }
  hover_editor();
  frame();
  drop(files / "first.wav");
  drop_files(window.handle(), {(files / "second.wav").native(), (files / "first.wav").native()});

  frame();
  EXPECT_EQ(status(), "LOADING FIRST.WAV...");
  EXPECT_EQ(finish_load().rfind("LOADED first.wav", 0), 0u) << status();
  frame();
  EXPECT_EQ(status(), "LOADING SECOND.WAV...");
  EXPECT_EQ(finish_load().rfind("LOADED second.wav", 0), 0u) << status();
  frame();  // nothing more was queued
  EXPECT_EQ(status().rfind("LOADED second.wav", 0), 0u) << status();
  EXPECT_EQ(slot->display()->name(), "second.wav");
}

}  // namespace
}  // namespace zelvo::test
