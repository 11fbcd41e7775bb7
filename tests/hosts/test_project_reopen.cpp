// A host reopens a project: the saved state names a sample file, and the
// plug-in loads it again in the background once it is activated.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "editor/load_status.h"
#include "editor/sampler_editor.h"
#include "hosts/instrument_drivers.h"
#include "instrument/sampler_engine.h"
#include "instrument/sampler_state.h"
#include "sample/decode.h"
#include "support/audio_fixtures.h"
#include "support/temp_dir.h"

namespace zelvo::test {

using namespace zelvo::editor;
using namespace zelvo::instrument;
using namespace zelvo::sample;

namespace {

constexpr std::uint32_t kBlock = 256;

// One block of note 60 on a fresh engine that already plays `file`.
std::vector<float> engine_note_block(const std::filesystem::path& file) {
  SamplerEngine engine;
  engine.initialize(44100.0f, kBlock);
  auto decoded = decode_sample_file(file);
  engine.slot()->publish(
      std::make_shared<const SampleData>(std::get<SampleData>(std::move(decoded))));
  std::vector<float> left(kBlock), right(kBlock);
  float* channels[2] = {left.data(), right.data()};
  engine.process(channels, 2, kBlock, {});
  const params::NoteEvent note = params::NoteEvent::note_on(0, 60, 100.0f / 127.0f);
  engine.process(channels, 2, kBlock, std::span<const params::NoteEvent>(&note, 1));
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

TEST(FormatsProject, ReopeningAProjectLoadsItsSampleAgain) {
  TempDir dir;
  const auto file = dir / "Pad.wav";
  ASSERT_EQ(write_tone_file(file, AudioFormat::Wav, 44100, 2, 44100), "");
  SamplerEngine saved_with;
  saved_with.params()->sample_path->set(file.string());
  saved_with.params()->loop.set_plain(1.0f);
  const std::string project = save_state(saved_with);
  const std::vector<float> expected = engine_note_block(file);

  for (const Way way : {Way::ClapNotes, Way::Vst3}) {
    SCOPED_TRACE(way_name(way));
    auto driver = make_driver(way);
    ASSERT_TRUE(driver->load_state(project));  // as a host does before activating
    ASSERT_TRUE(driver->activate(44100.0, kBlock));
    // The restore runs on its own thread; until it lands the built-in sample plays.
    // A newly picked-up sample cuts every voice, so the first note after it sounds
    // exactly as on an engine that had the file from the start.
    bool restored = false;
    for (int attempt = 0; attempt < 250 && !restored; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const HostBlock probe{kBlock, {{HostEvent::Kind::NoteOn, 0, 60, 100.0f / 127.0f}}};
      restored = render_all(*driver, {probe}) == expected;
    }
    EXPECT_TRUE(restored) << "the saved sample never played";
    EXPECT_EQ(driver->save_state(), project);
  }
}

// The project's sample is gone: the editor says so, with the file's name and why,
// the built-in sample plays, and the project saves the path it had.
TEST(FormatsProject, AProjectWhoseSampleIsGoneSaysSoAndKeepsItsPath) {
  TempDir dir;
  const auto gone = dir / "Gone.wav";
  SamplerEngine saved_with;
  saved_with.params()->sample_path->set(gone.string());
  const std::string project = save_state(saved_with);

  for (const Way way : {Way::ClapNotes, Way::Vst3}) {
    SCOPED_TRACE(way_name(way));
    auto driver = make_driver(way, Source::InProcess);
    ASSERT_TRUE(driver->load_state(project));
    ASSERT_TRUE(driver->activate(44100.0, kBlock));
    const auto& editor = dynamic_cast<const SamplerEditor&>(driver->core()->editor());
    std::string status;
    for (int attempt = 0; attempt < 250; ++attempt) {
      status = editor.loading().status()->text();
      if (status != kIdleStatusText) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(status, "ERROR: PROJECT SAMPLE Gone.wav NOT LOADED: Failed to stat file: " +
                          std::make_error_code(std::errc::no_such_file_or_directory).message());
    EXPECT_EQ(driver->save_state(), project);
  }
}

}  // namespace
}  // namespace zelvo::test
