// zelvo slices: the slices of a break as a MIDI part that replays it in Slice
// mode, and as one WAV per slice.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "instrument/slice_part.h"
#include "support/audio_fixtures.h"
#include "support/hits.h"
#include "support/run_tool.h"
#include "support/sound_file.h"
#include "support/temp_dir.h"
#include "zelvo/midi_file.h"

namespace zelvo::test {
namespace {

using instrument::SamplerParams;
using instrument::SliceNote;
using params::NoteEvent;

constexpr int kRate = 44100;
constexpr double kBreakSeconds = 1.7;
const std::vector<double> kHits = {0.0, 0.3, 0.55, 0.9, 1.3};

// Takes the first sample of each interleaved frame by stepping one channel count at a time; a mono
// file comes back whole.
std::vector<float> left_of(const std::filesystem::path& wav) {
  const SoundFileContent content = read_sound_file(wav);
  std::vector<float> left;
  for (std::size_t i = 0; i < content.samples.size(); i += content.info.channels) {
    left.push_back(content.samples[i]);
  }
  return left;
}

std::vector<std::uint8_t> bytes_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes a fresh mono break before each test. part() writes the MIDI file that replayed() plays,
// so a test has to call part() first.
class ZelvoSlices : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(
        write_audio_file(break_, AudioFormat::Wav, kRate, 1, hits_at(kHits, kBreakSeconds, kRate)),
        "");
  }

  // The notes of the part, read back by the tool's own MIDI reader.
  cli::MidiSong part(const std::vector<std::string>& options) {
    std::vector<std::string> args = {"slices", break_.string(), "-o", midi_.string()};
    args.insert(args.end(), options.begin(), options.end());
    const ToolRun run = run_zelvo(args);
    EXPECT_EQ(run.status, 0) << run.err;
    auto song = cli::parse_midi(bytes_of(midi_));
    EXPECT_TRUE(std::holds_alternative<cli::MidiSong>(song));
    // The check above only records a failure, so a file that did not parse makes this throw
    // bad_variant_access and ends the test here.
    return std::get<cli::MidiSong>(song);
  }

  // The part played back through the instrument in Slice mode: where its sounds start.
  std::vector<double> replayed(const std::vector<std::string>& options) {
    std::vector<std::string> args = {"render",          "--sample", break_.string(), "--set",
                                     "play_mode=slice", "--midi",   midi_.string(),  "-o",
                                     out_.string()};
    args.insert(args.end(), options.begin(), options.end());
    const ToolRun run = run_zelvo(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return onsets(left_of(out_), kRate);
  }

  // Declared first because the paths below are built from it, and members are initialised in the
  // order of declaration.
  TempDir dir_;
  std::filesystem::path break_ = dir_ / "break.wav";
  std::filesystem::path midi_ = dir_ / "break.mid";
  std::filesystem::path out_ = dir_ / "out.wav";
};

TEST_F(ZelvoSlices, APartOfOneNotePerSliceReplaysTheBreak) {
  const cli::MidiSong song = part({});
  EXPECT_EQ(song.tempo, 120.0);
  const std::vector<std::uint8_t> bytes = bytes_of(midi_);
  ASSERT_GE(bytes.size(), 14u);
  // The header stores its numbers high byte first: bytes 8 and 9 are the format, 12 and 13 the
  // division, where 480 is 1 * 256 + 224.
  EXPECT_EQ(bytes[9], 0) << "format 0";
  EXPECT_EQ(bytes[12] * 256 + bytes[13], 480) << "ticks a quarter";
  // Note-on and note-off per slice, key 48 upwards, velocity 100, each lasting to
  // the next slice (the transient detector's windows put them up to 10 ms early).
  ASSERT_EQ(song.events.size(), 2 * kHits.size());
  for (std::size_t i = 0; i < kHits.size(); ++i) {
    const cli::TimedEvent& on = song.events[2 * i];
    const cli::TimedEvent& off = song.events[2 * i + 1];
    EXPECT_EQ(on.event.kind, NoteEvent::Kind::NoteOn);
    EXPECT_EQ(on.event.note, 48 + i);
    EXPECT_FLOAT_EQ(on.event.value, 100.0f / 127.0f);
    // Allows the detector's 10 ms window plus about half a MIDI tick; a tick is 0.5 s / 480 = 1.04
    // ms at 120 beats a minute.
    EXPECT_NEAR(on.seconds, kHits[i], 0.0105);
    EXPECT_EQ(off.event.kind, NoteEvent::Kind::NoteOff);
    // The last slice has no note after it, so its note-off is held against the end of the break.
    const double next = i + 1 < kHits.size() ? song.events[2 * i + 2].seconds : kBreakSeconds;
    EXPECT_NEAR(off.seconds, next, 0.0011);
  }
  // Played back, every hit starts where it starts in the sample.
  const std::vector<double> original = onsets(hits_at(kHits, kBreakSeconds, kRate), kRate);
  const std::vector<double> heard = replayed({});
  ASSERT_EQ(heard.size(), original.size());
  for (std::size_t i = 0; i < heard.size(); ++i) EXPECT_NEAR(heard[i], original[i], 0.005) << i;
}

// Synced to four beats, the part lies on the tempo's grid: the break lasts four
// beats, and replayed at that tempo it keeps its groove within a stretch grain.
TEST_F(ZelvoSlices, ASyncedPartLiesOnTheTemposGrid) {
  const cli::MidiSong song = part({"--set", "sync=4", "--tempo", "140"});
  ASSERT_TRUE(song.tempo);
  // 60000000 / 140 rounds to 428571 microseconds, which reads back as about 140.0001, so an exact
  // comparison would fail.
  EXPECT_NEAR(*song.tempo, 140.0, 1e-3);  // as whole microseconds a quarter
  // Four beats at 140 last 1.714 s against the break's 1.7 s, a factor of about 1.008 that scales
  // the expected hits and the detector's tolerance alike.
  const double stretch = 4 * 60.0 / 140.0 / kBreakSeconds;
  ASSERT_EQ(song.events.size(), 2 * kHits.size());
  EXPECT_NEAR(song.events.back().seconds, 4 * 60.0 / 140.0, 0.0011) << "four beats";
  for (std::size_t i = 0; i < kHits.size(); ++i) {
    EXPECT_NEAR(song.events[2 * i].seconds, kHits[i] * stretch, 0.0105 * stretch);
  }
  // No tempo is passed here, yet the hits are expected at 140 beats a minute: it has to come from
  // the MIDI file.
  const std::vector<double> heard = replayed({"--set", "sync=4"});
  ASSERT_EQ(heard.size(), kHits.size());
  for (std::size_t i = 0; i < heard.size(); ++i) EXPECT_NEAR(heard[i], kHits[i] * stretch, 0.045);
}

TEST_F(ZelvoSlices, AWavPerSliceHoldsItsFrames) {
  const cli::MidiSong song = part({"--chop", "beat16", "--wav-dir", (dir_ / "wavs").string()});
  ASSERT_EQ(song.events.size(), 32u);
  const std::vector<float> whole = left_of(break_);
  std::size_t at = 0;
  for (int i = 1; i <= 16; ++i) {
    const auto file = dir_ / "wavs" / ((i < 10 ? "0" : "") + std::to_string(i) + ".wav");
    const SoundFileContent slice = read_sound_file(file);
    ASSERT_EQ(slice.info.channels, 2) << file;
    EXPECT_EQ(slice.info.samplerate, kRate);
    const std::vector<float> left = left_of(file);
    // The break has 74970 frames, and 74970 / 16 is 4685.6, so the slices cannot all be equally
    // long and one frame either way is allowed.
    EXPECT_NEAR(static_cast<double>(left.size()), static_cast<double>(whole.size()) / 16.0, 1.0)
        << file;
    // Has to stop the test on failure, or the comparison below would read past the end of the
    // whole break.
    ASSERT_LE(at + left.size(), whole.size());
    EXPECT_TRUE(std::equal(left.begin(), left.end(), whole.begin() + static_cast<long>(at)));
    // The next slice must begin where this one ended; with the total checked after the loop, a gap
    // or an overlap between the files fails the test.
    at += left.size();
  }
  EXPECT_EQ(at, whole.size());
}

TEST(SlicePart, KeysWrapRoundAsSliceModeDoesAndNoSlicesIsOneNote) {
  const struct {
    std::size_t index;
    int key;
  } keys[] = {{0, 48}, {15, 63}, {79, 127}, {80, 48}, {95, 63}};
  // Slices take the 80 keys from 48 to 127, the highest in MIDI, then start over: index 95 is 95 -
  // 80 = 15 keys above 48, which is 63.
  for (const auto& k : keys) EXPECT_EQ(instrument::slice_key(k.index), k.key) << k.index;

  const sample::SampleData unsliced =
      sample::SampleData("s.wav", std::nullopt, 22050.0f, std::vector<float>(22050, 0.1f),
                         std::vector<float>(22050, 0.1f))
          .with_slices({});
  const SamplerParams params;
  // 22050 frames at 22050 Hz last one second, which at 90 beats a minute is 1.5 beats, the length
  // expected of the single note.
  EXPECT_EQ(instrument::slice_part(unsliced, params, 90.0),
            (std::vector<SliceNote>{{48, 0.0, 1.5}}));
}

TEST_F(ZelvoSlices, MistakesAndFailuresWriteNothing) {
  // Status 2 stands for mistakes in the arguments, 1 for work that failed. A folder of WAVs that
  // cannot be made must also leave no MIDI file behind.
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"slices", break_.string()}, 2},
      {{"slices", "-o", midi_.string()}, 2},
      {{"slices", break_.string(), "--tempo", "0", "-o", midi_.string()}, 2},
      {{"slices", break_.string(), "--chop", "eights", "-o", midi_.string()}, 2},
      {{"slices", break_.string(), "--loud", "1", "-o", midi_.string()}, 2},
      {{"slices", (dir_ / "none.wav").string(), "-o", midi_.string()}, 1},
      // A file where the folder of WAVs would go.
      {{"slices", break_.string(), "--wav-dir", break_.string(), "-o", midi_.string()}, 1},
      {{"slices", break_.string(), "-o", (dir_ / "no" / "such" / "dir.mid").string()}, 1},
  };
  for (const auto& c : cases) {
    const ToolRun run = run_zelvo(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_FALSE(run.err.empty());
    // The cases share one folder, so a MIDI file left by one would also show up in those after it.
    EXPECT_FALSE(std::filesystem::exists(midi_)) << c.args[1];
  }
}

}  // namespace
}  // namespace zelvo::test
