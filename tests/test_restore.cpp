#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/utf.h"
#include "instrument/sampler_engine.h"
#include "instrument/sampler_state.h"
#include "loading_fixtures.h"
#include "params/json_text.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "support/temp_dir.h"

namespace zelvo::instrument {

using namespace zelvo::base;
using namespace zelvo::platform;
using namespace zelvo::sample;

namespace {

std::string state_with_path(const std::string& path) {
  return R"({"fields":{"sample-path":)" + params::json_quote(params::json_quote(path)) + "}}";
}

class Restore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(test::write_hits_file(loop, 0.5, 2), "");
    ASSERT_EQ(test::write_hits_file(other, 0.4, 1), "");
  }

  // Runs `step` (which must initialize once) and returns what the listener heard.
  RestoreOutcome outcome_of(const std::function<void()>& step) {
    // The promise and the counter are shared with the listener by value, so a late second call
    // would still find them alive after this function has returned.
    auto heard = std::make_shared<std::promise<RestoreOutcome>>();
    auto calls = std::make_shared<std::atomic<int>>(0);
    std::future<RestoreOutcome> outcome = heard->get_future();
    plugin.set_restore_listener([heard, calls](RestoreOutcome o) {
      // A second set_value would throw, so further calls are just counted and show up in the check
      // below.
      if (calls->fetch_add(1) == 0) heard->set_value(o);
    });
    step();
    // Blocks until the first report and has no timeout: a step that reports nothing hangs the test
    // here instead of failing it.
    const RestoreOutcome result = outcome.get();
    plugin.set_restore_listener({});
    EXPECT_EQ(calls->load(), 1);
    return result;
  }
  // Needs an activated engine. Before initialize a state load reports nothing, and outcome_of
  // would wait forever.
  RestoreOutcome load(const std::string& path) {
    return outcome_of([&] { EXPECT_TRUE(load_state(plugin, state_with_path(path)).accepted); });
  }
  // Initialize reports even when there is nothing to restore, as NotStarted, so this also returns
  // on a fresh engine.
  RestoreOutcome activate() {
    return outcome_of([&] { plugin.initialize(48000.0f, 128); });
  }
  void run_block() {
    std::vector<float> left(128), right(128);
    float* channels[2] = {left.data(), right.data()};
    plugin.process(channels, 2, 128, {});
  }
  std::string playing() const { return plugin.current_sample()->name(); }

  // Comes before the paths built from it and before the engine. Members are destroyed in reverse
  // order, so the engine is gone before its directory is.
  test::TempDir dir;
  const std::filesystem::path loop = dir / "loop.wav";
  const std::filesystem::path other = dir / "other.wav";
  SamplerEngine plugin;
  // Must follow plugin, since members are initialized in declaration order. It is read before any
  // load, so it names the sample the engine starts with.
  const std::string builtin = plugin.current_sample()->name();
};

TEST_F(Restore, ASavedPathLoadsInTheBackgroundOnceAndOnlyOnce) {
  EXPECT_EQ(activate(), RestoreOutcome::NotStarted);
  EXPECT_EQ(load(loop.string()), RestoreOutcome::Published);
  EXPECT_EQ(playing(), builtin) << "the built-in sample plays until the next block";
  run_block();
  EXPECT_EQ(playing(), "loop.wav");
  EXPECT_EQ(plugin.params()->sample_path->get(), loop.string());

  // A new rate or block size: the same path is not loaded again.
  const SharedSample shown = plugin.slot()->display();
  EXPECT_EQ(activate(), RestoreOutcome::NotStarted);
  // Shared samples compare by pointer, so even a reload with identical content would be noticed.
  EXPECT_EQ(plugin.slot()->display(), shown);

  // Another path loads although a file is playing.
  EXPECT_EQ(load(other.string()), RestoreOutcome::Published);
  run_block();
  EXPECT_EQ(playing(), "other.wav");
}

TEST_F(Restore, AStateLoadedBeforeActivationWaitsForIt) {
  bool heard = false;
  // Captures a local by reference. The activate() below replaces this listener and then clears it,
  // so it is no longer installed when the local goes away.
  plugin.set_restore_listener([&](RestoreOutcome) { heard = true; });
  EXPECT_TRUE(load_state(plugin, state_with_path(loop.string())).accepted);
  EXPECT_FALSE(heard) << "no initialize, no restore";
  EXPECT_EQ(activate(), RestoreOutcome::Published);
  run_block();
  EXPECT_EQ(playing(), "loop.wav");
}

// A file that is gone or no file is restored too, so that the decoder tells why it
// failed (the editor shows it).
TEST_F(Restore, PathsThatGiveNoSampleChangeNothing) {
  const auto deleted = dir / "deleted.wav";
  ASSERT_EQ(test::write_hits_file(deleted, 0.2, 1), "");
  std::filesystem::remove(deleted);
  const auto folder = dir / "folder.wav";
  std::filesystem::create_directory(folder);
  const auto text = dir / "text.wav";
  test::write_text_file(text, "no audio here");
  const struct {
    std::string path;
    RestoreOutcome outcome;
  } cases[] = {
      {"", RestoreOutcome::NotStarted},
      {deleted.string(), RestoreOutcome::Failed},
      {folder.string(), RestoreOutcome::Failed},
      {text.string(), RestoreOutcome::Failed},  // exists, but does not decode
  };
  activate();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(load(c.path), c.outcome);
    run_block();
    EXPECT_EQ(playing(), builtin);
    EXPECT_EQ(plugin.slot()->display(), plugin.current_sample());
    EXPECT_EQ(plugin.params()->sample_path->get(), c.path) << "the path stays for the next save";
  }
}

// Loads and restores share the instance's one queue: whichever came last wins.
TEST_F(Restore, RestoresAndLoadsSupersedeEachOther) {
  activate();
  test::Gate gate;
  plugin.loads().set_decoder(gate.decoder());
  std::vector<RestoreOutcome> heard;
  std::mutex heard_mutex;
  plugin.set_restore_listener([&](RestoreOutcome o) {
    std::lock_guard lock(heard_mutex);
    heard.push_back(o);
  });

  // A project is opened, then the user loads a file before it has landed.
  EXPECT_TRUE(load_state(plugin, state_with_path(loop.string())).accepted);
  gate.wait_for_calls(1);
  bool reported = false;
  plugin.loads().load(other, [&](std::uint64_t, const LoadOutcome&) { reported = true; });
  gate.open();
  plugin.loads().wait_until_idle();
  EXPECT_EQ(heard, (std::vector<RestoreOutcome>{RestoreOutcome::Cancelled}));
  EXPECT_TRUE(reported);
  EXPECT_EQ(plugin.slot()->display()->name(), "other.wav");
  EXPECT_EQ(plugin.params()->sample_path->get(), other.string());

  // The user loads a file, then a project is opened before the load has landed.
  test::Gate second_gate;
  plugin.loads().set_decoder(second_gate.decoder());
  reported = false;
  plugin.loads().load(dir / "missing.wav",
                      [&](std::uint64_t, const LoadOutcome&) { reported = true; });
  second_gate.wait_for_calls(1);
  EXPECT_TRUE(load_state(plugin, state_with_path(loop.string())).accepted);
  second_gate.open();
  plugin.loads().wait_until_idle();
  EXPECT_FALSE(reported) << "the superseded load says nothing";
  EXPECT_EQ(heard.back(), RestoreOutcome::Published);
  EXPECT_EQ(plugin.params()->sample_path->get(), loop.string());
  run_block();
  EXPECT_EQ(playing(), "loop.wav");
}

std::string hex_of(std::string_view bytes) {
  std::string hex;
  for (const char c : bytes) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(c));
    hex += digits;
  }
  return hex;
}

// A file whose name is no text (Latin-1 on POSIX, an unpaired surrogate on Windows)
// plays, is recorded as it is, saved exactly beside its nearest text, and found
// again by a reopened project, which saves the same state.
TEST_F(Restore, APathThatIsNoTextIsSavedExactlyAndFoundAgain) {
#ifdef _WIN32
  const std::filesystem::path odd = dir / std::wstring(L"Dr\xD800m.wav");
#else
  const std::filesystem::path odd = dir / "Dr\xFCm.wav";
#endif
  ASSERT_EQ(test::write_hits_file(odd, 0.5, 3), "");
  SamplerEngine reopened;
  if (!is_regular_file_path(odd)) {
    // Wine keeps names in UTF-8 and holds no unpaired surrogate (NTFS does): there a
    // stand-in decoder plays the file, given exactly its path.
    const auto stand_in = [odd](const std::filesystem::path& path, std::stop_token) {
      if (path != odd) return std::variant<SampleData, DecodeError>(DecodeError{"another path"});
      return std::variant<SampleData, DecodeError>(SampleData("odd", path_bytes(path), 44100.0f,
                                                              std::vector<float>(441, 0.1f),
                                                              std::vector<float>(441, 0.1f)));
    };
    plugin.loads().set_decoder(stand_in);
    reopened.loads().set_decoder(stand_in);
  }
  activate();
  std::string error;
  plugin.loads().load(odd, [&](std::uint64_t, const LoadOutcome& outcome) {
    if (const auto* failure = std::get_if<DecodeError>(&outcome)) error = failure->message;
  });
  plugin.loads().wait_until_idle();
  ASSERT_EQ(error, "");
  const std::string bytes = path_bytes(odd);
  ASSERT_FALSE(is_valid_utf8(bytes));
  EXPECT_EQ(plugin.params()->sample_path->get(), bytes);
  const std::string saved = save_state(plugin);
  EXPECT_NE(saved.find(R"("sample-path-bytes":"\")" + hex_of(bytes) + R"(\"")"), std::string::npos)
      << saved;
  const std::string text = utf8_rendering(bytes);
  EXPECT_NE(text.find("Dr\uFFFDm.wav"), std::string::npos);
  EXPECT_NE(saved.find(R"("sample-path":)" + params::json_quote(params::json_quote(text))),
            std::string::npos);

  std::promise<RestoreOutcome> heard;
  reopened.set_restore_listener([&heard](RestoreOutcome o) { heard.set_value(o); });
  ASSERT_TRUE(load_state(reopened, saved).accepted);
  reopened.initialize(48000.0f, 128);
  EXPECT_EQ(heard.get_future().get(), RestoreOutcome::Published);
  reopened.set_restore_listener({});
  EXPECT_EQ(reopened.slot()->display()->path(), bytes);
  EXPECT_EQ(save_state(reopened), saved);
}

// A host loading the same project 50 times in a row: the requests supersede each
// other, so decodes run one at a time and every one but the last gives up.
TEST_F(Restore, FiftyQuickStateLoadsDecodeOneAtATimeAndOnlyTheLastLands) {
  activate();
  test::Gate gate;
  plugin.loads().set_decoder(gate.decoder());
  std::map<RestoreOutcome, int> heard;
  std::mutex heard_mutex;
  plugin.set_restore_listener([&](RestoreOutcome o) {
    std::lock_guard lock(heard_mutex);
    ++heard[o];
  });
  constexpr int kLoads = 50;
  const std::string project = state_with_path(loop.string());
  for (int i = 0; i < kLoads; ++i) EXPECT_TRUE(load_state(plugin, project).accepted);
  gate.open();
  plugin.loads().wait_until_idle();

  const test::DecodeLog log = gate.log();
  EXPECT_EQ(log.peak_running, 1);
  const int gave_up = log.gave_up.count("loop.wav") != 0 ? log.gave_up.at("loop.wav") : 0;
  EXPECT_EQ(gave_up, log.calls.at("loop.wav") - 1);
  EXPECT_EQ(heard, (std::map<RestoreOutcome, int>{{RestoreOutcome::Published, 1},
                                                  {RestoreOutcome::Cancelled, kLoads - 1}}));
  run_block();
  EXPECT_EQ(playing(), "loop.wav");
}

}  // namespace
}  // namespace zelvo::instrument
