// The song's tempo in the tool: a loop synced to its beats at --tempo, or at the
// tempo of the MIDI file it plays.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/audio_fixtures.h"
#include "support/hits.h"
#include "support/run_tool.h"
#include "support/sound_file.h"
#include "support/temp_dir.h"

namespace zelvo::test {
namespace {

constexpr int kRate = 44100;
constexpr double kGrainSeconds = 0.045;  // the default grain
constexpr double kLoopSeconds = 1.7;

std::vector<float> left_of(const std::filesystem::path& wav) {
  const SoundFileContent content = read_sound_file(wav);
  std::vector<float> left;
  for (std::size_t i = 0; i < content.samples.size(); i += 2) left.push_back(content.samples[i]);
  return left;
}

// The loop of the tests: four hits over 1.7 s.
std::filesystem::path write_loop(const TempDir& dir) {
  auto loop = dir / "loop.wav";
  EXPECT_EQ(write_audio_file(loop, AudioFormat::Wav, kRate, 1,
                             hits_at(even_hit_times(kLoopSeconds, 4), kLoopSeconds, kRate)),
            "");
  return loop;
}

// Every sound starts within a grain of a beat, one on every beat from the first:
// the stretch's grains read up to a grain ahead of where the loop is.
std::string off_the_beats(const std::vector<double>& found, double tempo) {
  return off_beat_sounds(found, 60.0 / tempo, kGrainSeconds, 8);
}

// When the playhead of a --trace first runs back to the start: the loop's length.
double first_wrap_seconds(const std::filesystem::path& trace) {
  std::ifstream in(trace);
  double last = -1.0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    double block = 0, first = 0, left = 0, right = 0, playhead = 0;
    fields >> block >> first >> left >> right >> playhead;
    if (playhead < last) return first / kRate;
    last = playhead;
  }
  return -1.0;
}

TEST(ZelvoTempo, ALoopSyncedToFourBeatsPlaysItsHitsOnTheBeats) {
  TempDir dir;
  const auto loop = write_loop(dir);
  for (const double tempo : {120.0, 140.0}) {
    SCOPED_TRACE(tempo);
    const auto out = dir / "out.wav";
    const auto trace = dir / "trace.tsv";
    const auto run =
        run_zelvo({"render", "--sample", loop.string(), "--set", "sync=4", "--set", "loop=on",
                   "--tempo", std::to_string(tempo), "--note", "60:0:5", "--length", "5", "--block",
                   "64", "--trace", trace.string(), "-o", out.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(off_the_beats(onsets(left_of(out), kRate), tempo), "");
    // Four beats, to the 64-frame block in which the loop turns round.
    EXPECT_NEAR(first_wrap_seconds(trace), 4 * 60.0 / tempo, 0.01);
  }
}

// A Standard MIDI File of one 4 s note at `micros_per_quarter` (480 ticks a quarter).
std::vector<std::uint8_t> one_note_song(std::uint32_t micros_per_quarter) {
  const auto ticks = static_cast<std::uint32_t>(4e6 / micros_per_quarter * 480);
  const auto byte = [](std::size_t value) { return static_cast<std::uint8_t>(value & 0xFF); };
  const std::vector<std::uint8_t> track = {
      0x00, 0xFF, 0x51, 0x03, byte(micros_per_quarter >> 16), byte(micros_per_quarter >> 8),
      byte(micros_per_quarter), 0x00, 0x90, 60, 100,
      // the note-off after `ticks`, as a variable-length number of three bytes
      byte(0x80 | (ticks >> 14)), byte(0x80 | ((ticks >> 7) & 0x7F)), byte(ticks & 0x7F), 0x80, 60,
      0, 0x00, 0xFF, 0x2F, 0x00};
  std::vector<std::uint8_t> file = {
      'M', 'T',  'h',  'd', 0,   0,   0,   6, 0, 0, 0,
      1,   0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, byte(track.size())};
  for (const std::uint8_t b : track) file.push_back(b);
  return file;
}

TEST(ZelvoTempo, TheMidiFilesTempoUnlessTheCommandLineGivesOne) {
  TempDir dir;
  const auto loop = write_loop(dir);
  const auto song = dir / "song.mid";
  const std::vector<std::uint8_t> bytes = one_note_song(428571);  // 140 bpm
  std::ofstream(song, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  const struct {
    std::vector<std::string> tempo;
    double expected;
  } cases[] = {{{}, 140.0}, {{"--tempo", "120"}, 120.0}};
  for (const auto& c : cases) {
    std::vector<std::string> args = {"render",
                                     "--sample",
                                     loop.string(),
                                     "--set",
                                     "sync=4",
                                     "--set",
                                     "loop=on",
                                     "--midi",
                                     song.string(),
                                     "--length",
                                     "4",
                                     "-o",
                                     (dir / "out.wav").string()};
    args.insert(args.end(), c.tempo.begin(), c.tempo.end());
    const auto run = run_zelvo(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(off_the_beats(onsets(left_of(dir / "out.wav"), kRate), c.expected), "");
  }
}

TEST(ZelvoTempo, ATempoThatIsNoPositiveNumberIsAUsageError) {
  TempDir dir;
  for (const char* tempo : {"0", "-120", "nan", "inf", "fast", "", "120bpm"}) {
    const auto run = run_zelvo({"render", "--tempo", tempo, "-o", (dir / "out.wav").string()});
    EXPECT_EQ(run.status, 2) << tempo;
    EXPECT_NE(run.err.find("--tempo expects beats per minute above 0"), std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));
  }
}

}  // namespace
}  // namespace zelvo::test
