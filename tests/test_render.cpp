/*
 * Runs the command line tool's render and analyze commands in a temporary directory and checks the
 * files and messages they leave. Output WAVs are read back through libsndfile and compared with
 * the engine driven in-process, with a second run given equivalent input, or with figures worked
 * out from the sample rate. Exit status is asserted before any successful run's output is read, so
 * a failed run reports its own error text. Bad input must give status 1 and an error line.
 */
#include <gtest/gtest.h>

#include "support/sound_file.h"

#include <cmath>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "instrument/presets.h"
#include "instrument/sampler_engine.h"
#include "support/audio_fixtures.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace {

using zelvo::test::lines_of;
using zelvo::test::run_zelvo;

struct Wav {
  int rate = 0;
  int channels = 0;
  int format = 0;
  std::vector<float> left;
  std::vector<float> right;
};

// A failed open returns the default Wav with rate 0 and no samples. Two failed reads would compare
// equal, so callers also check a size or a peak.
Wav read_wav(const std::filesystem::path& path) {
  SF_INFO info{};
  SNDFILE* file = zelvo::test::open_sound_file(path, SFM_READ, &info);
  Wav wav;
  if (file == nullptr) return wav;
  wav.rate = info.samplerate;
  wav.channels = info.channels;
  wav.format = info.format;
  std::vector<float> interleaved(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_float(file, interleaved.data(), info.frames);
  sf_close(file);
  // Splits frames into pairs, which assumes two channels; a mono file would have alternate samples
  // spread over left and right.
  for (std::size_t i = 0; i + 1 < interleaved.size(); i += 2) {
    wav.left.push_back(interleaved[i]);
    wav.right.push_back(interleaved[i + 1]);
  }
  return wav;
}

// The engine driven directly, block by block, as render should drive it.
Wav engine_output(std::size_t frames, std::size_t block, float rate,
                  const std::vector<std::pair<std::size_t, zelvo::params::NoteEvent>>& timeline,
                  std::size_t preset = zelvo::instrument::kPresetCount) {
  zelvo::instrument::SamplerEngine plugin;
  plugin.initialize(rate, static_cast<std::uint32_t>(block));
  // The default, kPresetCount, is one past the last index and stands for no preset.
  if (preset < zelvo::instrument::kPresetCount) {
    zelvo::params::DirectGestures gestures;
    zelvo::instrument::apply_preset(preset, *plugin.params(), gestures);
  }
  // Requested after the preset has been applied, so that the jump goes to the preset's values.
  for (zelvo::params::FloatParam* p : plugin.params()->smoothed()) p->request_smoother_jump();
  Wav wav;
  std::vector<float> left(block), right(block);
  float* channels[2] = {left.data(), right.data()};
  for (std::size_t first = 0; first < frames; first += block) {
    // The last block may be shorter; only its n frames are appended below.
    const std::size_t n = std::min(block, frames - first);
    std::vector<zelvo::params::NoteEvent> events;
    // Events keep the order of the timeline list, not of time, so those falling in the same block
    // must be listed in playing order.
    for (const auto& [frame, event] : timeline) {
      if (frame >= first && frame < first + n) {
        zelvo::params::NoteEvent e = event;
        // The engine takes offsets relative to the block: frame 480 with blocks of 100 becomes
        // offset 80 in the block starting at 400.
        e.offset = static_cast<std::uint32_t>(frame - first);
        events.push_back(e);
      }
    }
    plugin.process(channels, 2, n, events);
    wav.left.insert(wav.left.end(), left.begin(), left.begin() + static_cast<long>(n));
    wav.right.insert(wav.right.end(), right.begin(), right.begin() + static_cast<long>(n));
  }
  return wav;
}

TEST(ZelvoRender, WritesExactlyWhatTheEngineRenders) {
  zelvo::test::TempDir dir;
  const auto out = dir / "out.wav";
  const auto run = run_zelvo({"render", "--rate", "48000", "--block", "100", "--preset", "808 sub",
                              "--note", "60:0.01:0.25:0.8", "--note", "67:0.1:0.1", "--bend",
                              "0.2:0.75", "--cc1", "0.3:0.5", "-o", out.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const Wav wav = read_wav(out);
  EXPECT_EQ(wav.rate, 48000);
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  // Default length: the last event (0.3 s) plus 2 s.
  ASSERT_EQ(wav.left.size(), 110400u);
  // Seconds times 48000: the first note starts at 0.01 s = 480 and ends at 0.26 s = 12480. A note
  // given without a velocity plays at 1.0, and the trailing 3 is the index of "808 sub". The
  // length is 14400 + 96000 = 110400 frames.
  const Wav expected =
      engine_output(110400, 100, 48000.0f,
                    {{480, zelvo::params::NoteEvent::note_on(0, 60, 0.8f)},
                     {12480, zelvo::params::NoteEvent::note_off(0, 60)},
                     {4800, zelvo::params::NoteEvent::note_on(0, 67, 1.0f)},
                     {9600, zelvo::params::NoteEvent::note_off(0, 67)},
                     {9600, zelvo::params::NoteEvent::pitch_bend(0, 0.75f)},
                     {14400, zelvo::params::NoteEvent::control_change(0, 1, 0.5f)}},
                    3);
  // Bit-for-bit comparison is possible because the file stores 32-bit floats. The block size has
  // to match the one given to the tool.
  EXPECT_EQ(wav.left, expected.left);
  EXPECT_EQ(wav.right, expected.right);
  EXPECT_EQ(lines_of(run.out).size(), 1u);
  EXPECT_NE(run.out.find("frames 110400 rate 48000"), std::string::npos) << run.out;
}

TEST(ZelvoRender, LengthBlocksAndTrace) {
  zelvo::test::TempDir dir;
  const auto run =
      run_zelvo({"render", "--length", "0.5", "--block", "1000", "--note", "60:0:1", "--trace",
                 (dir / "trace.tsv").string(), "-o", (dir / "out.wav").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  // Half a second at the default 44100 Hz.
  EXPECT_EQ(read_wav(dir / "out.wav").left.size(), 22050u);
  const auto trace = lines_of(zelvo::test::read_text_file(dir / "trace.tsv"));
  ASSERT_EQ(trace.size(), 23u);  // 22 full blocks and one of 50 frames
  // rfind with position 0 tests for a prefix. Trace lines begin with the block index and its first
  // frame, and there is no header line.
  EXPECT_EQ(trace[0].rfind("0\t0\t", 0), 0u);
  EXPECT_EQ(trace[22].rfind("22\t22000\t", 0), 0u);
  std::size_t tabs = 0;
  for (char c : trace[5]) tabs += c == '\t';
  // Four tabs separate five columns.
  EXPECT_EQ(tabs, 4u);

  // No events: two seconds of silence.
  const auto silent = run_zelvo({"render", "-o", (dir / "silent.wav").string()});
  ASSERT_EQ(silent.status, 0) << silent.err;
  const Wav wav = read_wav(dir / "silent.wav");
  EXPECT_EQ(wav.left.size(), 88200u);
  for (float v : wav.left) ASSERT_EQ(v, 0.0f);
}

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // Binary mode keeps bytes that look like line ends from being translated on some platforms.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

TEST(ZelvoRender, MidiFilesPlayLikeTheSameNotesGivenOnTheCommandLine) {
  zelvo::test::TempDir dir;
  // Format 0, 480 ticks per quarter at the default 120 bpm: 960 ticks per second.
  // Note 64 on at 0.5 s (velocity 127), off at 1 s via a note-on of velocity 0.
  write_bytes(dir / "song.mid", {'M',  'T',  'h', 'd',  0,    0,   0, 6,    0,    0,    0,    1,
                                 0x01, 0xE0, 'M', 'T',  'r',  'k', 0, 0,    0,    13,   0x83, 0x60,
                                 0x90, 64,   127, 0x83, 0x60, 64,  0, 0x00, 0xFF, 0x2F, 0x00});
  const auto midi = run_zelvo(
      {"render", "--midi", (dir / "song.mid").string(), "-o", (dir / "midi.wav").string()});
  ASSERT_EQ(midi.status, 0) << midi.err;
  const auto notes =
      run_zelvo({"render", "--note", "64:0.5:0.5", "-o", (dir / "notes.wav").string()});
  ASSERT_EQ(notes.status, 0) << notes.err;
  const Wav a = read_wav(dir / "midi.wav");
  // The last event at 1 s plus 2 s gives 3 * 44100 frames. This also keeps the comparison below
  // from passing on two empty reads.
  EXPECT_EQ(a.left.size(), 132300u);
  EXPECT_EQ(a.left, read_wav(dir / "notes.wav").left);

  // The header announces six bytes of data, but the file ends after four, before the time
  // division.
  write_bytes(dir / "broken.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1});
  const auto broken = run_zelvo(
      {"render", "--midi", (dir / "broken.mid").string(), "-o", (dir / "x.wav").string()});
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(broken.err.rfind("ERROR: ", 0), 0u) << broken.err;
}

TEST(ZelvoRender, SampleLoadErrorsExitOne) {
  zelvo::test::TempDir dir;
  const auto run = run_zelvo(
      {"render", "--sample", (dir / "none.flac").string(), "-o", (dir / "out.wav").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("ERROR: Failed to stat file: ", 0), 0u) << run.err;
}

TEST(ZelvoRender, ChopSwitchesToSliceModeAndNotesPlayTheSlices) {
  zelvo::test::TempDir dir;
  // Slice 2 of 16 and slice 2 of 16 played again an octave up sound the same in
  // Slice mode, which ignores the key for pitch.
  const auto a = run_zelvo({"render", "--chop", "beat16", "--note", "50:0:0.2", "--length", "0.3",
                            "-o", (dir / "a.wav").string()});
  const auto b = run_zelvo({"render", "--chop", "beat16", "--note", "66:0:0.2", "--length", "0.3",
                            "-o", (dir / "b.wav").string()});
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  const Wav wa = read_wav(dir / "a.wav");
  EXPECT_EQ(wa.left, read_wav(dir / "b.wav").left);
  // Without a peak check, two silent or unreadable files would count as equal.
  float peak = 0.0f;
  for (float v : wa.left) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.01f);
}

// The frequency of a steady tone from its rising zero crossings (interpolated).
double tone_frequency(const std::vector<float>& x, double rate) {
  double first = -1.0;
  double last = -1.0;
  int crossings = 0;
  for (std::size_t i = 0; i + 1 < x.size(); ++i) {
    // Keeps pairs that go from zero or below to above zero. A sample of exactly 0 therefore counts
    // once, and the divisor below cannot be zero.
    if (x[i] > 0.0f || x[i + 1] <= 0.0f) continue;
    // Straight line between the two samples: -0.25 followed by 0.75 crosses 0.25 of a frame after
    // i.
    const double at = static_cast<double>(i) + x[i] / (x[i] - x[i + 1]);
    if (first < 0.0) first = at;
    last = at;
    ++crossings;
  }
  // N crossings span N - 1 periods. Fewer than two give no span to divide by, so the result is 0.
  return crossings < 2 ? 0.0 : (crossings - 1) * rate / (last - first);
}

TEST(ZelvoRender, SamplesBelow8000HzKeepTheirPitchAndLength) {
  zelvo::test::TempDir dir;
  struct Case {
    int rate;
    int stored_rate;  // raised by a whole factor
  };
  // The factor is the smallest whole one that reaches 8000 Hz: 8 for 1000, 2 for 4000, and 2 for
  // 7999, which falls just short. Even the lowest rate can carry 440 Hz, as half of 1000 is 500.
  for (const Case c : {Case{1000, 8000}, Case{4000, 8000}, Case{7999, 15998}}) {
    SCOPED_TRACE(c.rate);
    // One second of a 440 Hz sine.
    std::vector<float> sine(static_cast<std::size_t>(c.rate));
    for (std::size_t i = 0; i < sine.size(); ++i) {
      const double phase = 2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / c.rate;
      sine[i] = 0.5f * static_cast<float>(std::sin(phase));
    }
    const auto file = dir / ("sine" + std::to_string(c.rate) + ".wav");
    // An empty string means the file was written; otherwise the message shows up in the failure.
    ASSERT_EQ(zelvo::test::write_audio_file(file, zelvo::test::AudioFormat::Wav, c.rate, 1, sine),
              "");

    const auto analyzed = run_zelvo({"analyze", file.string()});
    ASSERT_EQ(analyzed.status, 0) << analyzed.err;
    const auto json = nlohmann::json::parse(analyzed.out);
    EXPECT_EQ(json["sample_rate"], c.stored_rate);
    EXPECT_EQ(json["frames"], c.stored_rate);
    EXPECT_EQ(json["seconds"], 1);
    ASSERT_TRUE(json["pitch"].is_object()) << analyzed.out.substr(0, 200);
    EXPECT_EQ(json["pitch"]["note_name"], "A4");
    // Whole-frame lags at 8000 Hz give 444.4 Hz for 440.
    EXPECT_NEAR(json["pitch"]["frequency"].get<double>(), 440.0, 5.0);

    // Note 60 plays the sample at its own pitch, until the sample ends.
    const auto out = dir / "out.wav";
    const auto rendered = run_zelvo({"render", "--sample", file.string(), "--set", "dac=clean",
                                     "--note", "60:0:1.5", "--length", "1.5", "-o", out.string()});
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    const Wav wav = read_wav(out);
    ASSERT_EQ(wav.left.size(), 66150u);
    // Takes 0.1 s to 0.9 s, leaving out the start and end of the sound, where level changes could
    // disturb the zero crossings.
    const std::vector<float> steady(wav.left.begin() + 4410, wav.left.begin() + 39690);
    EXPECT_NEAR(tone_frequency(steady, 44100.0), 440.0, 0.5);
    // Walks back over the trailing near-silence to find where the sound stops. The note is held
    // for 1.5 s, so an end at 1 s, within 2 ms, comes from the sample running out and not from the
    // note-off.
    std::size_t end = wav.left.size();
    while (end > 0 && std::fabs(wav.left[end - 1]) < 1e-3f) --end;
    EXPECT_NEAR(static_cast<double>(end) / 44100.0, 1.0, 0.002);
  }
}

}  // namespace
