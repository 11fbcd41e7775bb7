/*
 * Tests the path from opening the file dialog to a loaded sample, and what happens when the dialog
 * is cancelled, fails or is closed with the editor. LoadFlow runs pick_file on another thread and
 * passes a chosen path to the plugin's loader, so tests wait first for the dialog and then for the
 * loader before they check anything. FakeDialog makes the timing controllable through hold() and
 * release(). The system dialog is tested with scripts on PATH, or on Windows with the real window,
 * down to the end of its process or window.
 */
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "editor/load_flow.h"
#include "instrument/sampler_engine.h"
#include "loading_fixtures.h"
#include "platform/file_dialog.h"
#include "platform/path_text.h"
#include "support/stop_wait.h"
#include "support/temp_dir.h"

namespace zelvo::editor {

using namespace zelvo::instrument;
using namespace zelvo::platform;

namespace {

// Answers with `choice` once `release` is opened (at once when it is not used),
// or nothing once its stop is requested.
class FakeDialog final : public platform::FileDialog {
 public:
  explicit FakeDialog(std::optional<std::filesystem::path> choice) : choice_(std::move(choice)) {}

  std::optional<std::filesystem::path> pick_file(const std::vector<platform::FileFilter>& filters,
                                                 const std::filesystem::path& folder,
                                                 std::stop_token stop) override {
    std::unique_lock lock(mutex_);
    ++calls_;
    filters_ = filters;
    folder_ = folder;
    // std::exchange empties entered_ before the call, so only the first pick after hold() signals.
    // The callback runs with mutex_ held and must not call back into this dialog, or it would
    // deadlock.
    if (entered_) std::exchange(entered_, {})();
    // released_ stays true once set, so picks after a release() return at once even though hold_
    // is still on. A false result means the stop came first.
    if (hold_ && !test::wait_unless_stopped(lock, changed_, stop, [&] { return released_; })) {
      stopped_ = true;
      return std::nullopt;
    }
    return choice_;
  }

  // The next pick signals `entered` and then waits for release() or its stop.
  void hold(std::function<void()> entered) {
    std::lock_guard lock(mutex_);
    entered_ = std::move(entered);
    hold_ = true;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      // Set under the mutex, so a pick between testing the flag and going to sleep cannot miss the
      // notification.
      released_ = true;
    }
    changed_.notify_all();
  }
  int calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  bool stopped() {
    std::lock_guard lock(mutex_);
    return stopped_;
  }
  std::vector<platform::FileFilter> filters() {
    std::lock_guard lock(mutex_);
    return filters_;
  }
  std::filesystem::path folder() {
    std::lock_guard lock(mutex_);
    return folder_;
  }

 private:
  std::optional<std::filesystem::path> choice_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> entered_;
  bool hold_ = false;
  bool released_ = false;
  bool stopped_ = false;
  int calls_ = 0;
  std::vector<platform::FileFilter> filters_;
  std::filesystem::path folder_;
};

class LoadDialog : public ::testing::Test {
 protected:
  void SetUp() override { plugin.params()->sample_path->set("/old.wav"); }

  // Nothing loaded, recorded or shown: as before the dialog opened.
  void expect_nothing_changed() {
    // A load still running could change the path or the sample after the checks, so they wait for
    // it to finish.
    plugin.loads().wait_until_idle();
    EXPECT_EQ(plugin.params()->sample_path->get(), "/old.wav");
    EXPECT_EQ(plugin.slot()->display(), plugin.current_sample());
  }

  // Declared before plugin and so destroyed after it: the engine is gone before the folder with
  // its files is removed.
  test::TempDir dir;
  SamplerEngine plugin;
};

TEST_F(LoadDialog, TheChosenFileIsLoadedWithTheAudioFilter) {
  const auto kick = dir / "Kick.wav";
  ASSERT_EQ(test::write_hits_file(kick, 1.5, 8), "");
  auto dialog = std::make_shared<FakeDialog>(kick);
  LoadFlow flow(plugin.loads(), dialog);
  flow.open_dialog();
  // The order of the two waits matters: until the dialog has closed, the loader may be idle simply
  // because no path has reached it.
  flow.wait_until_dialog_closed();
  plugin.loads().wait_until_idle();
  EXPECT_EQ(flow.status()->text(), "LOADED Kick.wav (1.50s \xC2\xB7 8 SLICES)");
  EXPECT_EQ(plugin.params()->sample_path->get(), kick.string());
  EXPECT_FALSE(flow.dialog_open());
  const auto filters = dialog->filters();
  ASSERT_EQ(filters.size(), 1u);
  EXPECT_EQ(filters[0].name, "Audio");
  EXPECT_EQ(filters[0].extensions, (std::vector<std::string>{"wav", "flac", "mp3", "ogg"}));
}

TEST_F(LoadDialog, ASecondClickWhileOpenDoesNothingAndCancelChangesNothing) {
  auto dialog = std::make_shared<FakeDialog>(std::nullopt);  // the user cancels
  LoadFlow flow(plugin.loads(), dialog);
  test::Signal entered;
  dialog->hold(entered.notifier());
  flow.open_dialog();
  // Makes sure pick_file is really running, so the second open_dialog() meets an open dialog and
  // not one about to start.
  entered.wait();
  EXPECT_TRUE(flow.dialog_open());
  flow.open_dialog();
  dialog->release();
  flow.wait_until_dialog_closed();
  EXPECT_EQ(dialog->calls(), 1);
  EXPECT_FALSE(flow.dialog_open());
  EXPECT_EQ(flow.status()->text(), kIdleStatusText);
  expect_nothing_changed();

  // Closed again: LOAD works.
  flow.open_dialog();
  flow.wait_until_dialog_closed();
  // The dialog is still on hold but already released, so this second pick returned without another
  // release().
  EXPECT_EQ(dialog->calls(), 2);
}

// While a project's sample that failed to load shows, LOAD opens in its folder if
// that exists; a restore that lands or a load of the user's takes the text back.
TEST_F(LoadDialog, AfterAFailedRestoreTheDialogOpensInTheSamplesFolder) {
  const auto folder = dir / "project";
  std::filesystem::create_directory(folder);
  const auto gone = folder / "Gone.wav";
  auto dialog = std::make_shared<FakeDialog>(std::nullopt);
  LoadFlow flow(plugin.loads(), dialog);
  const auto restore = [&] {
    plugin.params()->sample_path->set(path_bytes(gone));
    plugin.initialize(48000.0f, 64);  // as after a project's state load
    plugin.loads().wait_until_idle();
  };
  // The fake answers with a cancel, so asking for the folder loads nothing and leaves the status
  // text alone.
  const auto folder_of_next_dialog = [&] {
    flow.open_dialog();
    flow.wait_until_dialog_closed();
    return dialog->folder();
  };
  restore();
  EXPECT_EQ(flow.status()->text(),
            "ERROR: PROJECT SAMPLE Gone.wav NOT LOADED: Failed to stat file: " +
                std::make_error_code(std::errc::no_such_file_or_directory).message());
  EXPECT_EQ(folder_of_next_dialog(), folder);
  EXPECT_EQ(plugin.params()->sample_path->get(), path_bytes(gone)) << "kept for the next save";
  // remove() takes only an empty folder; this works because Gone.wav has not been written yet.
  std::filesystem::remove(folder);
  EXPECT_EQ(folder_of_next_dialog(), std::filesystem::path()) << "a folder that is gone";
  std::filesystem::create_directory(folder);

  // The file is back: the next restore lands and takes the error back.
  ASSERT_EQ(test::write_hits_file(gone, 0.5, 2), "");
  restore();
  EXPECT_EQ(flow.status()->text(), kIdleStatusText);
  EXPECT_EQ(folder_of_next_dialog(), std::filesystem::path());

  std::filesystem::remove(gone);
  // Fails once more on purpose, so that the load below has an error text and a folder to clear.
  restore();
  const auto kick = dir / "Kick.wav";
  ASSERT_EQ(test::write_hits_file(kick, 0.5, 2), "");
  flow.load(kick);
  plugin.loads().wait_until_idle();
  EXPECT_EQ(flow.status()->text().rfind("LOADED Kick.wav", 0), 0u) << flow.status()->text();
  EXPECT_EQ(folder_of_next_dialog(), std::filesystem::path());
}

TEST_F(LoadDialog, ClosingTheEditorClosesItsDialogAndLoadsNothing) {
  const auto kick = dir / "Kick.wav";
  ASSERT_EQ(test::write_hits_file(kick, 0.5, 2), "");
  auto dialog = std::make_shared<FakeDialog>(kick);
  test::Signal entered;
  dialog->hold(entered.notifier());
  {
    LoadFlow flow(plugin.loads(), dialog);
    flow.open_dialog();
    entered.wait();
  }
  // Read right after the block, so LoadFlow's destructor must request the stop and also wait until
  // pick_file has returned. The fake would have answered with a loadable file, so a missed stop
  // would show in the checks below.
  EXPECT_TRUE(dialog->stopped());
  expect_nothing_changed();
}

#ifndef _WIN32
// The system dialog with stand-ins for zenity and kdialog: small scripts on PATH
// that note their arguments, one per line, print an answer and exit.
class SystemDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    // Copied into a string before setenv runs, since the pointer from getenv may not outlive a
    // change of the variable.
    saved_path_ = path != nullptr ? path : "";
    ::setenv("PATH", dir.path().c_str(), 1);
  }
  void TearDown() override { ::setenv("PATH", saved_path_.c_str(), 1); }

  // The answer goes through printf '%s', which leaves percent signs and backslashes in it alone. A
  // nonzero `status` plays a cancelled or failed program. Installing the same program again
  // overwrites its script.
  void install(const std::string& program, const std::string& answer, int status) {
    const auto script = dir / program;
    test::write_text_file(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " +
                                      quoted((dir / (program + ".args")).string()) +
                                      "\nprintf '%s' " + quoted(answer) + "\nexit " +
                                      std::to_string(status) + "\n");
    ::chmod(script.c_str(), 0755);
  }
  // For the stand-in script only; the code under test runs no shell.
  static std::string quoted(const std::string& text) {
    // A single quote cannot be escaped inside single quotes, so each one closes the string, adds
    // \' and reopens it: it's becomes 'it'\''s'.
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }
  std::vector<std::string> arguments_of(const std::string& program) {
    std::ifstream in(dir / (program + ".args"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::optional<std::filesystem::path> pick(const std::filesystem::path& folder = {}) {
    return platform::make_system_file_dialog()->pick_file({audio_file_filter()}, folder, {});
  }

  test::TempDir dir;

 private:
  std::string saved_path_;
};

const char* const kPatterns = "*.[wW][aA][vV] *.[fF][lL][aA][cC] *.[mM][pP]3 *.[oO][gG][gG]";

TEST_F(SystemDialog, ZenityIsRunWithAnArgumentVectorAndItsAnswerIsThePath) {
  // A shell would split or expand the space, the quotes and $(x); here they must come back
  // untouched, with only the final newline removed.
  install("zenity", "/music/it's a \"kick\" $(x).wav\n", 0);
  install("kdialog", "/never.wav\n", 0);
  EXPECT_EQ(pick(), std::filesystem::path("/music/it's a \"kick\" $(x).wav"));
  EXPECT_EQ(arguments_of("zenity"),
            (std::vector<std::string>{"--file-selection",
                                      std::string("--file-filter=Audio | ") + kPatterns}));
  EXPECT_FALSE(std::filesystem::exists(dir / "kdialog.args"));
}

TEST_F(SystemDialog, KdialogStandsInWhenZenityIsMissing) {
  install("kdialog", "/music/snare.flac\n", 0);
  EXPECT_EQ(pick(), std::filesystem::path("/music/snare.flac"));
  // Without a folder the start argument is still passed, as an empty string, so that the filter
  // keeps its position.
  EXPECT_EQ(arguments_of("kdialog"),
            (std::vector<std::string>{"--getopenfilename", "",
                                      std::string("Audio (") + kPatterns + ")"}));
}

TEST_F(SystemDialog, EitherProgramIsToldTheFolderToOpenIn) {
  install("zenity", "/music/a.wav\n", 0);
  EXPECT_EQ(pick("/music/old"), std::filesystem::path("/music/a.wav"));
  EXPECT_EQ(arguments_of("zenity"),
            (std::vector<std::string>{"--file-selection", "--filename=/music/old/",
                                      std::string("--file-filter=Audio | ") + kPatterns}));
  std::filesystem::remove(dir / "zenity");
  install("kdialog", "/music/b.wav\n", 0);
  EXPECT_EQ(pick("/music/old"), std::filesystem::path("/music/b.wav"));
  EXPECT_EQ(arguments_of("kdialog"),
            (std::vector<std::string>{"--getopenfilename", "/music/old/",
                                      std::string("Audio (") + kPatterns + ")"}));
}

TEST_F(SystemDialog, CancelFailureOrNoProgramMeansNothingChosen) {
  EXPECT_EQ(pick(), std::nullopt) << "neither program installed";
  // Installed before the cancel, so that wrongly falling through to kdialog would return
  // /never.wav and leave an arguments file.
  install("kdialog", "/never.wav\n", 0);
  install("zenity", "", 1);  // cancelled
  EXPECT_EQ(pick(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(dir / "kdialog.args")) << "a cancel is not a missing zenity";
  // The exit status outranks the output: a path printed by a program that then fails is dropped.
  install("zenity", "/half.wav\n", 5);  // failed after printing
  EXPECT_EQ(pick(), std::nullopt);
  install("zenity", "", 0);  // nothing printed
  EXPECT_EQ(pick(), std::nullopt);
}
// A dialog that never answers, as one the user leaves open: closing the editor
// kills the program at once.
TEST_F(SystemDialog, ClosingTheEditorKillsTheDialogProgram) {
  const auto pid_file = dir / "zenity.pid";
  // exec replaces the shell with sleep under the same process id, so the id in the file is that of
  // the program to be killed. /bin/sleep is absolute because PATH holds only the test folder.
  test::write_text_file(dir / "zenity", "#!/bin/sh\necho $$ > " + quoted(pid_file.string()) +
                                            "\nexec /bin/sleep 600\n");
  ::chmod((dir / "zenity").c_str(), 0755);
  SamplerEngine plugin;
  auto flow = std::make_unique<LoadFlow>(plugin.loads(), platform::make_system_file_dialog());
  flow->open_dialog();
  int pid = 0;
  for (int attempt = 0; attempt < 2000 && pid == 0; ++attempt) {
    std::ifstream in(pid_file);
    // The shell creates the file before echo fills it, so an empty file counts as not ready. With
    // 2000 tries of 5 ms the wait is about 10 s.
    if (!(in >> pid)) {
      pid = 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ASSERT_GT(pid, 0) << "the stand-in never ran";
  EXPECT_TRUE(flow->dialog_open());
  flow.reset();
  errno = 0;
  // Signal 0 delivers nothing and only asks whether the process exists. A killed child that nobody
  // has waited for still exists, so ESRCH also requires that it was reaped by the time reset()
  // returned.
  EXPECT_EQ(::kill(pid, 0), -1) << "the dialog program still runs";
  EXPECT_EQ(errno, ESRCH);
}
#endif  // _WIN32

#ifdef _WIN32
// Whether a window of this process is on screen.
bool window_shown() {
  bool shown = false;
  EnumWindows(
      [](HWND window, LPARAM found) -> BOOL {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        // TRUE goes on to the next window, and FALSE further down ends the search at the first
        // match.
        if (process != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
        *reinterpret_cast<bool*>(found) = true;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&shown));
  // EnumWindows also reports failure when the callback stops it, so the answer is taken from
  // `shown`, not from its return value.
  return shown;
}

// The system's IFileOpenDialog, left open as a user may leave it: closing the
// editor closes it at once, whether it is on screen already or still opening.
// It needs a desktop (CI gives Wine a virtual X server).
TEST(SystemDialog, ClosingTheEditorClosesTheOpenDialog) {
  if (std::getenv("ZELVO_SYSTEM_DIALOG_TEST") == nullptr) {
    GTEST_SKIP() << "shows a real dialog: set ZELVO_SYSTEM_DIALOG_TEST=1 on a desktop";
  }
  using Clock = std::chrono::steady_clock;
  SamplerEngine plugin;
  plugin.params()->sample_path->set("/old.wav");
  // The second round destroys the flow right after open_dialog(), when the window may not exist
  // yet and there may be nothing to close.
  for (const bool wait_for_window : {true, false}) {
    SCOPED_TRACE(wait_for_window ? "on screen" : "opening");
    auto flow = std::make_unique<LoadFlow>(plugin.loads(), platform::make_system_file_dialog());
    flow->open_dialog();
    if (wait_for_window) {
      for (int attempt = 0; attempt < 1000 && !window_shown(); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ASSERT_TRUE(window_shown()) << "the dialog never showed";
      EXPECT_TRUE(flow->dialog_open());
    }
    const Clock::time_point start = Clock::now();
    flow.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(window_shown());
  }
  // A path chosen by mistake would load in the background, so the loader must be idle before the
  // old path is checked.
  plugin.loads().wait_until_idle();
  EXPECT_EQ(plugin.params()->sample_path->get(), "/old.wav");
  EXPECT_EQ(plugin.slot()->display(), plugin.current_sample());
}
#endif

}  // namespace
}  // namespace zelvo::editor
