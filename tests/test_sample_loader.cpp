/*
 * Follows a sample file from a load request to the playing engine. A request goes through the
 * instance's loads(), either directly or by way of a LoadFlow that also keeps a status text. A
 * successful decode records the path and publishes the sample for display, and the engine takes it
 * over at its next processed block. The tests replace the decoder to hold a decode at a known
 * point, so that failure, newer requests and destruction can be checked without depending on
 * timing.
 */
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "editor/load_flow.h"
#include "instrument/sampler_engine.h"
#include "loading_fixtures.h"
#include "support/audio_fixtures.h"
#include "support/temp_dir.h"

namespace zelvo::sample {

using namespace zelvo::editor;
using namespace zelvo::instrument;

namespace {

// The UTF-8 bytes of the middle dot. As a macro it joins the string literals on either side at
// compile time.
#define DOT "\xC2\xB7"

class SampleLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    plugin.initialize(44100.0f, 64);
    // A marker path that no test loads, so a failed load can be shown to leave the recorded path
    // alone.
    plugin.params()->sample_path->set("/old.wav");
    // Decodes wait at the gate until finish() opens it, so a test can read the LOADING text before
    // the load can end.
    plugin.loads().set_decoder(gate.decoder());
  }

  // One block, so that the engine takes what was published.
  void run_block() {
    std::vector<float> left(64), right(64);
    float* channels[2] = {left.data(), right.data()};
    plugin.process(channels, 2, 64, {});
  }
  // The gate has to open first: waiting for idle while a decode is held would not return.
  void finish() {
    gate.open();
    plugin.loads().wait_until_idle();
  }

  std::string playing() const { return plugin.current_sample()->name(); }
  // The slot's sample changes as soon as a load is published, but playing() follows only after
  // run_block(). Between the two they name different samples.
  std::string shown() const { return plugin.slot()->display()->name(); }
  std::string sample_path() const { return plugin.params()->sample_path->get(); }
  std::string status() const { return flow->status()->text(); }

  // Members are destroyed in reverse order, so the flow goes before the engine whose loads() it
  // was given, and the engine before the gate its decoder came from.
  test::TempDir dir;
  test::Gate gate;
  SamplerEngine plugin;
  std::unique_ptr<LoadFlow> flow = std::make_unique<LoadFlow>(plugin.loads(), nullptr);
  const std::string builtin = plugin.current_sample()->name();
};

TEST_F(SampleLoader, ShowsLoadingThenLoadedAndHandsTheSampleOver) {
  const auto kick = dir / "Kick.wav";
  ASSERT_EQ(test::write_hits_file(kick, 1.5, 8), "");
  flow->load(kick);
  EXPECT_EQ(status(), "LOADING KICK.WAV...");
  finish();

  EXPECT_EQ(status(), "LOADED Kick.wav (1.50s " DOT " 8 SLICES)");
  EXPECT_EQ(sample_path(), kick.string());
  EXPECT_EQ(shown(), "Kick.wav");
  EXPECT_EQ(playing(), builtin) << "the engine takes it at its next block";
  run_block();
  EXPECT_EQ(playing(), "Kick.wav");
  EXPECT_EQ(plugin.current_sample()->path(), kick.string());
}

TEST_F(SampleLoader, AFailedLoadShowsTheErrorAndChangesNothingElse) {
  const auto text = dir / "notes.wav";
  test::write_text_file(text, "these are not audio frames, just words in a file\n");
  flow->load(text);
  finish();
  EXPECT_EQ(status().rfind("ERROR: Unsupported audio format: ", 0), 0u) << status();
  EXPECT_EQ(sample_path(), "/old.wav");
  EXPECT_EQ(shown(), builtin);
  // A block is run because a wrongly published sample would show up in playing() only after one.
  run_block();
  EXPECT_EQ(playing(), builtin);
}

#ifndef _WIN32  // POSIX file names are bytes; Windows ones are always UTF-16
// The bytes FF and FE never occur in valid UTF-8, so the status and the sample's name fall back to
// a generic word, while the recorded path keeps the exact bytes.
TEST_F(SampleLoader, AFileWhosePathIsNotUnicodeIsRecordedByteForByte) {
  const auto odd = dir / "\xFF\xFE.wav";
  ASSERT_EQ(test::write_hits_file(odd, 0.5, 2), "");
  flow->load(odd);
  EXPECT_EQ(status(), "LOADING SAMPLE...");
  finish();
  EXPECT_EQ(status(), "LOADED Sample (0.50s " DOT " 2 SLICES)");
  EXPECT_EQ(sample_path(), odd.native());
  run_block();
  EXPECT_EQ(playing(), "Sample");
}
#endif

// A running load gives up, a queued one never decodes, and neither is reported,
// recorded or published: only the newest request lands.
TEST_F(SampleLoader, TheNewestLoadWins) {
  const std::vector<std::string> names = {"first.wav", "second.wav", "third.wav"};
  for (const std::string& name : names) ASSERT_EQ(test::write_hits_file(dir / name, 0.5, 2), "");
  // The first decode is held where no stop is looked at, then goes on with the real
  // decoder, whose first check finds the stop that the newer requests made.
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::mutex mutex;
  std::map<std::string, std::string> decoded;  // file name -> how its decode ended
  plugin.loads().set_decoder([&](const std::filesystem::path& path, std::stop_token stop) {
    const std::string name = path.filename().string();
    if (name == names[0]) {
      // A promise can be set only once, so this relies on first.wav being decoded a single time.
      entered.set_value();
      released.wait();
    }
    auto result = decode_sample_file(path, stop);
    std::lock_guard lock(mutex);
    decoded[name] = std::holds_alternative<SampleData>(result) ? "decoded" : "gave up";
    return result;
  });
  std::vector<std::uint64_t> reported;
  const auto reporter = [&](std::uint64_t request, const LoadOutcome&) {
    std::lock_guard lock(mutex);
    reported.push_back(request);
  };
  const std::uint64_t first = plugin.loads().load(dir / names[0], reporter);
  // The first decode must be under way before the newer requests arrive; otherwise it could be
  // dropped from the queue without ever starting.
  entered.get_future().wait();
  const std::uint64_t second = plugin.loads().load(dir / names[1], reporter);
  flow->load(dir / names[2]);
  EXPECT_LT(first, second);
  EXPECT_EQ(status(), "LOADING THIRD.WAV...");
  release.set_value();
  // The decoder and the reporter refer to locals of this test, while the engine belongs to the
  // fixture and outlives them, so all loads must end here.
  plugin.loads().wait_until_idle();

  EXPECT_EQ(decoded, (std::map<std::string, std::string>{{"first.wav", "gave up"},
                                                         {"third.wav", "decoded"}}));
  EXPECT_TRUE(reported.empty()) << "a superseded load reports nothing";
  EXPECT_EQ(status(), "LOADED third.wav (0.50s " DOT " 2 SLICES)");
  EXPECT_EQ(sample_path(), (dir / names[2]).string());
  EXPECT_EQ(shown(), "third.wav");
  run_block();
  EXPECT_EQ(playing(), "third.wav");
}

TEST_F(SampleLoader, ALoadStillReachesTheEngineAfterTheEditorIsGone) {
  const auto kick = dir / "Kick.wav";
  ASSERT_EQ(test::write_hits_file(kick, 0.5, 2), "");
  const std::weak_ptr<LoadStatus> status = flow->status();
  flow->load(kick);
  // The closed gate keeps the load pending at this point. From here on the fixture's status() must
  // not be called, since it goes through the flow.
  flow.reset();
  EXPECT_FALSE(status.expired()) << "the load keeps the status alive";
  finish();
  EXPECT_TRUE(status.expired()) << "and lets go of it when it ends";
  EXPECT_EQ(sample_path(), kick.string());
  run_block();
  EXPECT_EQ(playing(), "Kick.wav");
}

// The instance goes while its load is held mid-decode: the decoder is stopped and
// the destructor returns; nothing of the load runs after it (ASan checks the rest).
TEST(SampleLoaderLifetime, DestroyingTheInstanceStopsItsLoad) {
  test::TempDir dir;
  const auto kick = dir / "Kick.wav";
  ASSERT_EQ(test::write_hits_file(kick, 0.5, 2), "");
  test::Gate gate;  // never opened
  auto plugin = std::make_unique<SamplerEngine>();
  plugin->loads().set_decoder(gate.decoder());
  {
    LoadFlow flow(plugin->loads(), nullptr);
    flow.load(kick);
    // Makes sure that the decoder is running. A load still in the queue could be dropped without a
    // decode, and gave_up would stay empty.
    gate.wait_for_calls(1);
  }
  plugin.reset();
  EXPECT_EQ(gate.log().gave_up, (std::map<std::string, int>{{"Kick.wav", 1}}));
}

// Each stream decoder checks its stop between chunks.
TEST(SampleLoaderLifetime, EveryDecoderGivesUpOnceStopIsRequested) {
  test::TempDir dir;
  std::stop_source stop;
  // Stop is requested before any decode begins, so the outcome does not depend on timing.
  stop.request_stop();
  for (const test::AudioFormat format : test::kAllAudioFormats) {
    SCOPED_TRACE(test::format_label(format));
    const auto file = dir / (std::string("tone.") + test::file_extension(format));
    ASSERT_EQ(test::write_tone_file(file, format, 44100, 2, 44100), "");
    const auto result = decode_audio_frames(file, stop.get_token());
    const auto* error = std::get_if<DecodeError>(&result);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message, kDecodeCancelledText);
    // The same file decodes without a stop token, which shows that the error above came from the
    // stop and not from the file.
    EXPECT_TRUE(std::holds_alternative<DecodedAudio>(decode_audio_frames(file)));
  }
}

}  // namespace
}  // namespace zelvo::sample
