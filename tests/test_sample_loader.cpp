#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/editor_shared.h"
#include "loading_fixtures.h"
#include "plugin/sampler_engine.h"
#include "support/temp_dir.h"

namespace zelvo {
namespace {

#define DOT "\xC2\xB7"

class SampleLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    plugin.initialize(44100.0f, 64);
    plugin.params()->sample_path->set("/old.wav");
  }

  // One block, so that the engine takes what was published.
  void run_block() {
    std::vector<float> left(64), right(64);
    float* channels[2] = {left.data(), right.data()};
    plugin.process(channels, 2, 64, {});
  }

  std::string playing() const { return plugin.current_sample()->name(); }
  std::string sample_path() const { return plugin.params()->sample_path->get(); }

  test::TempDir dir;
  SamplerEngine plugin;
  EditorShared editor;
  const std::string builtin = plugin.current_sample()->name();
};

TEST_F(SampleLoader, ShowsLoadingThenLoadedAndHandsTheSampleOver) {
  const auto kick = dir / "Kick.wav";
  ASSERT_EQ(test::write_hits_file(kick, 1.5, 8), "");
  test::Gate gate;
  test::Signal finished;
  ASSERT_TRUE(start_sample_load(kick, load_targets(plugin, editor),
                                {gate.decoder(), finished.notifier(), {}}));
  EXPECT_EQ(editor.status->text(), "LOADING KICK.WAV...");
  gate.open();
  finished.wait();

  EXPECT_EQ(editor.status->text(), "LOADED Kick.wav (1.50s " DOT " 8 SLICES)");
  EXPECT_EQ(sample_path(), kick.string());
  EXPECT_EQ(plugin.slot()->display()->name(), "Kick.wav");
  EXPECT_EQ(playing(), builtin) << "the engine takes it at its next block";
  run_block();
  EXPECT_EQ(playing(), "Kick.wav");
  EXPECT_EQ(plugin.current_sample()->path(), kick.string());
}

TEST_F(SampleLoader, AFailedLoadShowsTheErrorAndChangesNothingElse) {
  const auto text = dir / "notes.wav";
  test::write_text_file(text, "these are not audio frames, just words in a file\n");
  test::Signal finished;
  start_sample_load(text, load_targets(plugin, editor), {{}, finished.notifier(), {}});
  finished.wait();
  EXPECT_EQ(editor.status->text().rfind("ERROR: Unsupported audio format: ", 0), 0u)
      << editor.status->text();
  EXPECT_EQ(sample_path(), "/old.wav");
  EXPECT_EQ(plugin.slot()->display()->name(), builtin);
  run_block();
  EXPECT_EQ(playing(), builtin);
}

#ifndef _WIN32  // POSIX file names are bytes; Windows ones are always UTF-16
TEST_F(SampleLoader, AFileWhosePathIsNotUnicodeLoadsWithoutTouchingSamplePath) {
  const auto odd = dir / "\xFF\xFE.wav";
  ASSERT_EQ(test::write_hits_file(odd, 0.5, 2), "");
  test::Gate gate;
  test::Signal finished;
  start_sample_load(odd, load_targets(plugin, editor), {gate.decoder(), finished.notifier(), {}});
  EXPECT_EQ(editor.status->text(), "LOADING SAMPLE...");
  gate.open();
  finished.wait();
  EXPECT_EQ(editor.status->text(), "LOADED Sample (0.50s " DOT " 2 SLICES)");
  EXPECT_EQ(sample_path(), "/old.wav");
  run_block();
  EXPECT_EQ(playing(), "Sample");
}
#endif

TEST_F(SampleLoader, OfTwoLoadsTheOneThatFinishesLastWins) {
  const auto first = dir / "first.wav";
  const auto second = dir / "second.wav";
  ASSERT_EQ(test::write_hits_file(first, 0.5, 2), "");
  ASSERT_EQ(test::write_hits_file(second, 1.0, 4), "");
  test::Gate hold_first;
  test::Gate hold_second;
  test::Signal first_done;
  test::Signal second_done;
  start_sample_load(first, load_targets(plugin, editor),
                    {hold_first.decoder(), first_done.notifier(), {}});
  start_sample_load(second, load_targets(plugin, editor),
                    {hold_second.decoder(), second_done.notifier(), {}});
  EXPECT_EQ(editor.status->text(), "LOADING SECOND.WAV...");
  hold_second.open();
  second_done.wait();
  EXPECT_EQ(editor.status->text(), "LOADED second.wav (1.00s " DOT " 4 SLICES)");

  hold_first.open();  // the first load started earlier but ends now
  first_done.wait();
  EXPECT_EQ(editor.status->text(), "LOADED first.wav (0.50s " DOT " 2 SLICES)");
  EXPECT_EQ(sample_path(), first.string());
  EXPECT_EQ(plugin.slot()->display()->name(), "first.wav");
  run_block();
  EXPECT_EQ(playing(), "first.wav");
}

TEST_F(SampleLoader, ALoadStillReachesTheEngineAfterTheEditorIsGone) {
  const auto kick = dir / "Kick.wav";
  ASSERT_EQ(test::write_hits_file(kick, 0.5, 2), "");
  auto closing = std::make_unique<EditorShared>();
  const std::weak_ptr<LoadStatus> status = closing->status;
  test::Gate gate;
  test::Signal finished;
  start_sample_load(kick, load_targets(plugin, *closing), {gate.decoder(), finished.notifier(), {}});
  closing.reset();
  EXPECT_FALSE(status.expired()) << "the task keeps the status alive";
  gate.open();
  finished.wait();
  EXPECT_TRUE(status.expired()) << "and lets go of it when it ends";
  EXPECT_EQ(sample_path(), kick.string());
  run_block();
  EXPECT_EQ(playing(), "Kick.wav");
}

}  // namespace
}  // namespace zelvo
