#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "editor/editor_shared.h"
#include "loading_fixtures.h"
#include "platform/file_dialog.h"
#include "plugin/sampler_engine.h"
#include "support/temp_dir.h"

namespace zelvo {
namespace {

// Answers with `choice` once `release` is opened (at once when it is not used).
class FakeDialog final : public fw::FileDialog {
 public:
  explicit FakeDialog(std::optional<std::filesystem::path> choice) : choice_(std::move(choice)) {}

  std::optional<std::filesystem::path> pick_file(const std::vector<fw::FileFilter>& filters) override {
    {
      std::lock_guard lock(mutex_);
      ++calls_;
      filters_ = filters;
    }
    if (entered_) std::exchange(entered_, {})();
    if (held_.valid()) held_.wait();
    return choice_;
  }

  // The next pick signals `entered` and then waits for `release`.
  void hold(std::function<void()> entered, std::shared_future<void> release) {
    entered_ = std::move(entered);
    held_ = std::move(release);
  }
  int calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<fw::FileFilter> filters() {
    std::lock_guard lock(mutex_);
    return filters_;
  }

 private:
  std::optional<std::filesystem::path> choice_;
  std::function<void()> entered_;
  std::shared_future<void> held_;
  std::mutex mutex_;
  int calls_ = 0;
  std::vector<fw::FileFilter> filters_;
};

class LoadDialog : public ::testing::Test {
 protected:
  test::TempDir dir;
  SamplerEngine plugin;
  EditorShared editor;
};

TEST_F(LoadDialog, TheChosenFileIsLoadedWithTheAudioFilter) {
  const auto kick = dir / "Kick.wav";
  ASSERT_EQ(test::write_hits_file(kick, 1.5, 8), "");
  auto dialog = std::make_shared<FakeDialog>(kick);
  test::Signal loaded;
  open_load_dialog(editor.dialog_open, dialog, load_targets(plugin, editor),
                   {{}, loaded.notifier(), {}});
  loaded.wait();
  EXPECT_EQ(editor.status->text(), "LOADED Kick.wav (1.50s \xC2\xB7 8 SLICES)");
  EXPECT_EQ(plugin.params()->sample_path->get(), kick.string());
  EXPECT_FALSE(editor.dialog_open->load());
  const auto filters = dialog->filters();
  ASSERT_EQ(filters.size(), 1u);
  EXPECT_EQ(filters[0].name, "Audio");
  EXPECT_EQ(filters[0].extensions, (std::vector<std::string>{"wav", "flac", "mp3", "ogg"}));
}

TEST_F(LoadDialog, ASecondClickWhileOpenDoesNothingAndCancelChangesNothing) {
  plugin.params()->sample_path->set("/old.wav");
  auto dialog = std::make_shared<FakeDialog>(std::nullopt);  // the user cancels
  test::Signal entered;
  std::promise<void> release;
  dialog->hold(entered.notifier(), release.get_future().share());
  test::Signal closed;
  open_load_dialog(editor.dialog_open, dialog, load_targets(plugin, editor),
                   {{}, {}, closed.notifier()});
  entered.wait();
  EXPECT_TRUE(editor.dialog_open->load());
  open_load_dialog(editor.dialog_open, dialog, load_targets(plugin, editor), {});
  release.set_value();
  closed.wait();
  EXPECT_EQ(dialog->calls(), 1);
  EXPECT_FALSE(editor.dialog_open->load());
  EXPECT_EQ(editor.status->text(), kIdleStatusText);
  EXPECT_EQ(plugin.params()->sample_path->get(), "/old.wav");
  EXPECT_EQ(plugin.slot()->display(), plugin.current_sample());

  // Closed again: LOAD works.
  test::Signal closed_again;
  open_load_dialog(editor.dialog_open, dialog, load_targets(plugin, editor),
                   {{}, {}, closed_again.notifier()});
  closed_again.wait();
  EXPECT_EQ(dialog->calls(), 2);
}

#ifndef _WIN32
// The system dialog with stand-ins for zenity and kdialog: small scripts on PATH
// that note their arguments, one per line, print an answer and exit.
class SystemDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    saved_path_ = path != nullptr ? path : "";
    ::setenv("PATH", dir.path().c_str(), 1);
  }
  void TearDown() override { ::setenv("PATH", saved_path_.c_str(), 1); }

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
  std::optional<std::filesystem::path> pick() {
    return fw::make_system_file_dialog()->pick_file({audio_file_filter()});
  }

  test::TempDir dir;

 private:
  std::string saved_path_;
};

const char* const kPatterns = "*.[wW][aA][vV] *.[fF][lL][aA][cC] *.[mM][pP]3 *.[oO][gG][gG]";

TEST_F(SystemDialog, ZenityIsRunWithAnArgumentVectorAndItsAnswerIsThePath) {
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
  EXPECT_EQ(arguments_of("kdialog"),
            (std::vector<std::string>{"--getopenfilename", "",
                                      std::string("Audio (") + kPatterns + ")"}));
}

TEST_F(SystemDialog, CancelFailureOrNoProgramMeansNothingChosen) {
  EXPECT_EQ(pick(), std::nullopt) << "neither program installed";
  install("kdialog", "/never.wav\n", 0);
  install("zenity", "", 1);  // cancelled
  EXPECT_EQ(pick(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(dir / "kdialog.args")) << "a cancel is not a missing zenity";
  install("zenity", "/half.wav\n", 5);  // failed after printing
  EXPECT_EQ(pick(), std::nullopt);
  install("zenity", "", 0);  // nothing printed
  EXPECT_EQ(pick(), std::nullopt);
}
#endif  // _WIN32

}  // namespace
}  // namespace zelvo
