/*
 * Checks audio decoding end to end: a test writes a file into its own temporary folder, passes the
 * path to decode_audio_frames or decode_sample_file, and compares the resulting variant with the
 * expected audio or error text. The small helpers turn that variant into a string, so success is
 * written as an empty error before std::get reads the audio. Parameterized suites cover formats,
 * truncation, the length cap and file names, while fixture tests build damaged, oversized or
 * chained files by hand. A few tests call the sink, the frame cap and the path conversions
 * directly. No audio is shared between tests, since each test object owns its folder.
 */
#include <gtest/gtest.h>

#include "support/sound_file.h"
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <future>
#include <iterator>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/utf.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "sample/decode.h"
#include "sample/stream_decoders.h"
#include "support/audio_fixtures.h"
#include "support/temp_dir.h"

namespace zelvo::sample {

using namespace zelvo::base;
using namespace zelvo::platform;

namespace {

using test::AudioFormat;
using test::TempDir;

using DecodeResult = std::variant<DecodedAudio, DecodeError>;

// Empty for a successful decode, else the error text.
std::string error_text(const DecodeResult& result) {
  // A null pointer here means the variant holds DecodedAudio. Callers assert on the returned text
  // first, because std::get on the wrong alternative throws instead of reporting the decode error.
  const auto* error = std::get_if<DecodeError>(&result);
  return error != nullptr ? error->message : "";
}

// compare() clamps the length to the text's own, so a text shorter than the prefix compares
// unequal instead of reading past its end.
bool starts_with(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Binary mode matters on Windows, where text mode would turn each '\n' byte into two bytes and
// shift the offsets the tests rely on. An existing file at the path is replaced.
void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A file of `size` bytes that takes no disk space.
void write_sparse_file(const std::filesystem::path& path, std::uintmax_t size) {
  // resize_file needs an existing file, so an empty one is created first. The bytes it then grows
  // by read as zeros.
  write_bytes(path, "");
  std::filesystem::resize_file(path, size);
}

// Frequency of a channel from its zero crossings over frames 4096..16000, past the
// delay of lossy codecs and before their padding.
float estimated_frequency(const std::vector<float>& samples, float rate) {
  // More than 4097 samples are required: the counts are unsigned, and end - first - 1 would wrap
  // around for a shorter channel.
  const std::size_t first = 4096;
  const std::size_t end = std::min<std::size_t>(samples.size(), 16000);
  std::size_t crossings = 0;
  for (std::size_t i = first + 1; i < end; ++i) {
    // Zero counts as positive, so a sample that lands exactly on zero between a negative and a
    // positive one gives one crossing, not two.
    if ((samples[i - 1] < 0.0f) != (samples[i] < 0.0f)) ++crossings;
  }
  // The loop compares end - first - 1 neighbouring pairs, and that is the time span measured. For
  // a full window at 44100 Hz it is 11903 / 44100, about 0.27 s. A sine crosses zero twice per
  // cycle, so one crossing more or less moves the result by about 1.85 Hz, which is why callers
  // compare with a tolerance of a few hertz.
  const float seconds = static_cast<float>(end - first - 1) / rate;
  return static_cast<float>(crossings) / (2.0f * seconds);
}

// Largest absolute sample, so a negative peak counts as much as a positive one; 0 for an empty
// channel.
float peak(const std::vector<float>& samples) {
  float largest = 0.0f;
  for (float s : samples) largest = std::max(largest, std::fabs(s));
  return largest;
}

// Decides where tests may compare decoded samples with the source one by one. A lossy codec only
// keeps pitch and level close, so the other formats are checked by frequency and peak.
bool is_lossless(AudioFormat format) {
  return format == AudioFormat::Wav || format == AudioFormat::Flac;
}

// libmpg123 decodes whole MPEG-1 layer III frames; with the encoder delay and
// padding kept, the frame count is a multiple of this.
constexpr std::size_t kMp3FrameSamples = 1152;

// --- Formats and channel folding ---------------------------------------------

struct FormatCase {
  AudioFormat format;
  int channels;
  int rate;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FormatCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) {
  *os << test::format_label(c.format) << ", " << c.channels
      << (c.channels == 1 ? " channel" : " channels") << " at " << c.rate << " Hz";
}

// Names must be unique within the suite and hold only letters, digits and underscores. Format,
// channel count and rate together tell the listed cases apart, with an ending such as
// "_6ch_44100".
std::string format_case_name(const testing::TestParamInfo<FormatCase>& c) {
  return std::string(test::format_label(c.param.format)) + "_" + std::to_string(c.param.channels) +
         "ch_" + std::to_string(c.param.rate);
}

// GoogleTest builds a new fixture object for each parameter, so each case gets an empty folder and
// can reuse the same file name.
class DecodeFormatTest : public testing::TestWithParam<FormatCase> {
 protected:
  TempDir dir_;
};

// Checks the folding rule: mono is copied to both sides, and with more channels the first becomes
// left and the second right, the rest being dropped.
TEST_P(DecodeFormatTest, DecodesAndFoldsChannelsToStereo) {
  const FormatCase& c = GetParam();
  constexpr std::size_t kFrames = 24000;
  const auto path = dir_ / (std::string("tone.") + test::file_extension(c.format));
  // The samples are interleaved: channel k of frame n is at n * channels + k, which the lossless
  // comparison below depends on.
  const std::vector<float> source = test::make_tones(kFrames, c.channels, c.rate);
  // The writers return an error text, empty on success. Asserting on it keeps a failed write from
  // showing up later as a decoding fault.
  ASSERT_EQ(test::write_audio_file(path, c.format, c.rate, c.channels, source), "");

  const DecodeResult result = decode_audio_frames(path);
  ASSERT_EQ(error_text(result), "");
  const auto& audio = std::get<DecodedAudio>(result);
  EXPECT_EQ(audio.name, path.filename().string());
  EXPECT_EQ(audio.path, path.string());
  EXPECT_EQ(audio.sample_rate, static_cast<float>(c.rate));
  // Has to be an assertion: the loop further down indexes both channels with the same frame
  // number.
  ASSERT_EQ(audio.left.size(), audio.right.size());

  if (c.format == AudioFormat::Mp3) {
    // Encoder delay and padding stay: whole frames, more than were written.
    EXPECT_GT(audio.left.size(), kFrames);
    // 24000 frames are 20.8 MP3 frames of 1152, so the decoder must return at least 21 of them,
    // 24192 samples. Trimming the padding would break the multiple.
    EXPECT_EQ(audio.left.size() % kMp3FrameSamples, 0u);
  } else {
    EXPECT_EQ(audio.left.size(), kFrames);
  }

  // Exact equality is possible for mono even after a lossy codec, because both sides come from the
  // same decoded channel.
  if (c.channels == 1) {
    EXPECT_EQ(audio.left, audio.right);
  } else {
    const float rate = static_cast<float>(c.rate);
    // For six channels this also tells selection from mixing: left must carry the pitch of channel
    // 0 and right that of channel 1.
    EXPECT_NEAR(estimated_frequency(audio.left, rate), test::tone_frequency(0), 3.0f);
    EXPECT_NEAR(estimated_frequency(audio.right, rate), test::tone_frequency(1), 5.0f);
  }
  // The library's conversion to float at full scale: the tones peak at 0.5.
  EXPECT_NEAR(peak(audio.left), 0.5f, 0.05f);
  EXPECT_NEAR(peak(audio.right), 0.5f, 0.05f);

  if (is_lossless(c.format)) {
    const auto channels = static_cast<std::size_t>(c.channels);
    // Mono has no channel 1. Using index 0 compares the right side with the only source channel;
    // index 1 would read the next frame instead.
    const std::size_t right_channel = c.channels >= 2 ? 1 : 0;
    // A step of 97 spreads 248 checks over the 24000 frames, enough to notice a shifted or swapped
    // channel. The tolerance of 1e-4 is about three steps of 16-bit audio.
    for (std::size_t n = 0; n < kFrames; n += 97) {
      ASSERT_NEAR(audio.left[n], source[n * channels], 1e-4f) << "frame " << n;
      ASSERT_NEAR(audio.right[n], source[n * channels + right_channel], 1e-4f) << "frame " << n;
    }
  }
}

// MP3 holds one or two channels only, so six channels are tried in the other three.
INSTANTIATE_TEST_SUITE_P(
    AllFormats, DecodeFormatTest,
    testing::Values(FormatCase{AudioFormat::Wav, 1, 44100}, FormatCase{AudioFormat::Wav, 2, 48000},
                    FormatCase{AudioFormat::Wav, 6, 44100}, FormatCase{AudioFormat::Flac, 1, 48000},
                    FormatCase{AudioFormat::Flac, 2, 44100},
                    FormatCase{AudioFormat::Flac, 6, 48000},
                    FormatCase{AudioFormat::OggVorbis, 1, 44100},
                    FormatCase{AudioFormat::OggVorbis, 2, 48000},
                    FormatCase{AudioFormat::OggVorbis, 6, 44100},
                    FormatCase{AudioFormat::Mp3, 1, 44100}, FormatCase{AudioFormat::Mp3, 2, 48000}),
    format_case_name);

// --- Truncated files -----------------------------------------------------------

class DecodeTruncatedTest : public testing::TestWithParam<AudioFormat> {
 protected:
  TempDir dir_;
};

// Decodes a file whole, cuts it to 60 percent and decodes it again: the cut must shorten the
// audio, not turn into an error.
TEST_P(DecodeTruncatedTest, KeepsTheFramesBeforeTheCut) {
  const AudioFormat format = GetParam();
  const auto path = dir_ / (std::string("cut.") + test::file_extension(format));
  ASSERT_EQ(test::write_audio_file(path, format, 44100, 2, test::make_noise(44100, 2, 7)), "");
  const DecodeResult whole = decode_audio_frames(path);
  ASSERT_EQ(error_text(whole), "");
  // Measured rather than taken as 44100, because MP3 decodes to more frames than were written.
  const std::size_t whole_frames = std::get<DecodedAudio>(whole).left.size();
  EXPECT_EQ(std::get<DecodedAudio>(whole).warning, std::nullopt);

  // The multiplication comes first to keep the integer result exact. The WAV has 44 + 44100 * 4 =
  // 176444 bytes and is cut to 105866. Without the header that leaves 105822 bytes, or 26455 whole
  // frames of 4 bytes; the half frame at the end is not counted.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) * 6 / 10);
  const DecodeResult cut = decode_audio_frames(path);
  ASSERT_EQ(error_text(cut), "");
  const auto& audio = std::get<DecodedAudio>(cut);
  // Ogg Vorbis only yields whole pages, which hold about a quarter second here.
  EXPECT_GT(audio.left.size(), 0u);
  EXPECT_LT(audio.left.size(), whole_frames);
  EXPECT_EQ(audio.left.size(), audio.right.size());
  // WAV and FLAC headers give the length, so the cut is named.
  if (format == AudioFormat::Wav || format == AudioFormat::Flac) {
    // The message is built from the decoded count, so it must agree with the audio actually kept.
    // For MP3 and Ogg Vorbis the warning is left unchecked.
    EXPECT_EQ(audio.warning,
              "File is cut short: " + std::to_string(audio.left.size()) + " of 44100 frames");
  }
}

std::string format_name(const testing::TestParamInfo<AudioFormat>& format) {
  return test::format_label(format.param);
}

// Runs the test once for each entry of kAllAudioFormats, so a format added there is covered here
// too.
INSTANTIATE_TEST_SUITE_P(AllFormats, DecodeTruncatedTest, testing::ValuesIn(test::kAllAudioFormats),
                         format_name);

// --- The 60-second cap -----------------------------------------------------------

struct CapCase {
  AudioFormat format;
  int rate;
  // Sixty seconds at the given rate, for example 60 * 44100 = 2'646'000.
  std::size_t expected_frames;
};

void PrintTo(const CapCase& c, std::ostream* os) {
  *os << test::format_label(c.format) << " at " << c.rate << " Hz, keeping " << c.expected_frames
      << " frames";
}

class DecodeCapTest : public testing::TestWithParam<CapCase> {
 protected:
  TempDir dir_;
};

// Writes 90 seconds and expects exactly 60 back. For MP3 the encoder delay counts toward the cap,
// since the decoder keeps it.
TEST_P(DecodeCapTest, KeepsTheFirstSixtySeconds) {
  const CapCase& c = GetParam();
  const auto path = dir_ / (std::string("long.") + test::file_extension(c.format));
  // Widened to size_t before multiplying. The file is half as long again as the cap, so the cap
  // must be what ends the decode, not the end of the file.
  const std::size_t frames = static_cast<std::size_t>(c.rate) * 90;
  const std::vector<float> source = test::make_tones(frames, 1, c.rate);
  ASSERT_EQ(test::write_audio_file(path, c.format, c.rate, 1, source), "");

  const DecodeResult result = decode_audio_frames(path);
  ASSERT_EQ(error_text(result), "");
  const auto& audio = std::get<DecodedAudio>(result);
  ASSERT_EQ(audio.left.size(), c.expected_frames);
  ASSERT_EQ(audio.right.size(), c.expected_frames);
  EXPECT_EQ(audio.warning, std::nullopt);  // cut on purpose, not cut short
  if (is_lossless(c.format)) {
    // The last kept frame must be source frame expected_frames - 1. That shows that the start of
    // the file was kept and that no frame was lost on the way to the cap.
    EXPECT_NEAR(audio.left.back(), source[c.expected_frames - 1], 1e-4f);
  }
}

// The channel count is left out because these cases are all mono; format and rate are enough to
// keep the names unique.
std::string cap_case_name(const testing::TestParamInfo<CapCase>& c) {
  return std::string(test::format_label(c.param.format)) + "_" + std::to_string(c.param.rate);
}

INSTANTIATE_TEST_SUITE_P(Formats, DecodeCapTest,
                         testing::Values(CapCase{AudioFormat::Wav, 44100, 2'646'000},
                                         CapCase{AudioFormat::Wav, 48000, 2'880'000},
                                         CapCase{AudioFormat::Flac, 44100, 2'646'000},
                                         CapCase{AudioFormat::OggVorbis, 44100, 2'646'000},
                                         CapCase{AudioFormat::Mp3, 48000, 2'880'000}),
                         cap_case_name);

// Pins how odd rates are handled. Zero, negative and NaN rates give a cap of 0. Products too large
// for 64 bits give the largest value, because converting an out-of-range float to an integer is
// undefined in C++.
TEST(FrameCap, SixtySecondsInSinglePrecisionTruncated) {
  struct Case {
    float rate;
    std::uint64_t cap;
  };
  const Case cases[] = {
      {44100.0f, 2'646'000},
      {48000.0f, 2'880'000},
      {1.0f, 60},
      {0.1f, 6},  // 60 * 0.1f is a little above 6 in floats
      {0.0f, 0},
      {-8000.0f, 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::infinity(), std::numeric_limits<std::uint64_t>::max()},
      {1e30f, std::numeric_limits<std::uint64_t>::max()},
  };
  for (const Case& c : cases) EXPECT_EQ(frame_cap_for(c.rate), c.cap) << "rate " << c.rate;
}

// append() returns false once the sink wants no more frames, which tells a decoder to stop. A cap
// of zero still lets one frame through.
TEST(StereoFrameSink, StopsAtTheCapAndTakesOneFrameForACapOfZero) {
  // Interleaved, so the frames are {1,2,3}, {4,5,6} and {7,8,9}. The third channel must not appear
  // in the output.
  const std::vector<float> frames = {1, 2, 3, 4, 5, 6, 7, 8, 9};  // three 3-channel frames
  std::vector<float> left;
  std::vector<float> right;

  // With a cap of 2, the first call keeps frames 1 and 2 out of the three offered. The second call
  // finds the sink full and must add nothing.
  StereoFrameSink sink(2);
  EXPECT_FALSE(sink.append(frames.data(), 3, 3));
  EXPECT_FALSE(sink.append(frames.data(), 3, 3));
  sink.take(left, right);
  EXPECT_EQ(left, (std::vector<float>{1, 4}));
  EXPECT_EQ(right, (std::vector<float>{2, 5}));

  StereoFrameSink zero_cap(0);
  EXPECT_FALSE(zero_cap.append(frames.data(), 3, 3));
  // The vectors still hold the first sink's frames here, so the single values expected below also
  // show that take() replaces the contents instead of appending.
  zero_cap.take(left, right);
  EXPECT_EQ(left, (std::vector<float>{1}));
  EXPECT_EQ(right, (std::vector<float>{2}));
}

// --- File names and extensions -----------------------------------------------------

constexpr const char* kNoExtension = "No file extension (expected .wav, .flac, .mp3 or .ogg)";

struct NameCase {
  const char* file_name;
  // What is really written to the file, whatever its name says. The refused names hold valid
  // audio, so only the name can be the cause of the error.
  AudioFormat content;
  const char* expected_error;  // empty: decodes
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << '"' << c.file_name << "\" holding " << test::format_label(c.content);
}

class DecodeNameTest : public testing::TestWithParam<NameCase> {
 protected:
  TempDir dir_;
};

// Runs accepted and refused names through one comparison. An accepted name must also come back
// unchanged, with its upper and lower case kept.
TEST_P(DecodeNameTest, AcceptsOnlyTheFourExtensionsInAnyCase) {
  const NameCase& c = GetParam();
  const auto path = dir_ / c.file_name;
  ASSERT_EQ(test::write_tone_file(path, c.content, 44100, 1, 4410), "");

  const DecodeResult result = decode_audio_frames(path);
  EXPECT_EQ(error_text(result), c.expected_error);
  if (const auto* audio = std::get_if<DecodedAudio>(&result)) {
    EXPECT_EQ(audio->name, c.file_name);
  }
}

// The error texts show the extension in lower case: "tone.AIFF" is reported as '.aiff'. A dot that
// starts the name does not begin an extension, so ".wav" has none, while in "..wav" the second dot
// counts and the file decodes. No name generator is passed, as the dots in these names are not
// allowed in test names.
INSTANTIATE_TEST_SUITE_P(
    Names, DecodeNameTest,
    testing::Values(
        NameCase{"lower.wav", AudioFormat::Wav, ""}, NameCase{"UPPER.WAV", AudioFormat::Wav, ""},
        NameCase{"Mixed.Wav", AudioFormat::Wav, ""},
        NameCase{"two.dots.flac", AudioFormat::Flac, ""},
        NameCase{"loud.FLAC", AudioFormat::Flac, ""}, NameCase{"tone.Mp3", AudioFormat::Mp3, ""},
        NameCase{"TONE.OGG", AudioFormat::OggVorbis, ""}, NameCase{"..wav", AudioFormat::Wav, ""},
        NameCase{"tone.wave", AudioFormat::Wav, "Unsupported file extension '.wave'"},
        NameCase{"tone.aif", AudioFormat::Wav, "Unsupported file extension '.aif'"},
        NameCase{"tone.AIFF", AudioFormat::Wav, "Unsupported file extension '.aiff'"},
        NameCase{"tone.oga", AudioFormat::OggVorbis, "Unsupported file extension '.oga'"},
        NameCase{"tone.opus", AudioFormat::OggVorbis, "Unsupported file extension '.opus'"},
        NameCase{"tone.wav.bak", AudioFormat::Wav, "Unsupported file extension '.bak'"},
        NameCase{"noextension", AudioFormat::Wav, kNoExtension},
        NameCase{".wav", AudioFormat::Wav, kNoExtension},
        NameCase{"trailing.", AudioFormat::Wav, kNoExtension}));

TEST(FileNameExtension, IsTheTextAfterTheLastDotOfANameThatDoesNotStartWithIt) {
  using Native = std::filesystem::path::string_type;
  // Path characters are wide on Windows and narrow on POSIX. Going through std::filesystem::path
  // gives both the input and the expected text the platform's own type.
  const auto extension = [](const char* name) {
    return file_name_extension(std::filesystem::path(name).native());
  };
  EXPECT_EQ(extension("a.b.flac"), Native(std::filesystem::path("flac").native()));
  // An empty extension differs from none: "a." has a last dot with nothing after it, while the
  // names below give no value at all. The decoder reports both as a missing extension.
  EXPECT_EQ(extension("a."), Native());
  EXPECT_EQ(extension(".wav"), std::nullopt);
  EXPECT_EQ(extension(".."), std::nullopt);
  EXPECT_EQ(extension("."), std::nullopt);
  EXPECT_EQ(extension("plain"), std::nullopt);
}

// --- Paths that are not valid Unicode ----------------------------------------------

TEST(DecodePathText, ValidUnicodeNamesAndPathsAreKept) {
  TempDir dir;
  const auto path = dir / u8"t\u00F6ne \u266A.wav";
  ASSERT_EQ(test::write_tone_file(path, AudioFormat::Wav, 44100, 1, 1000), "");
  const DecodeResult result = decode_audio_frames(path);
  ASSERT_EQ(error_text(result), "");
  // The name is delivered as UTF-8 on every platform, so the expected bytes are spelled out: C3 B6
  // for U+00F6 and E2 99 AA for U+266A.
  EXPECT_EQ(std::get<DecodedAudio>(result).name, "t\xC3\xB6ne \xE2\x99\xAA.wav");
  EXPECT_EQ(std::get<DecodedAudio>(result).path, path.string());
}

// A folder of its own whose path grows past MAX_PATH (260), and so past what the
// plain Windows file functions take, in names of every script.
std::filesystem::path make_long_folder(const std::filesystem::path& base) {
  std::filesystem::path folder = base;
  // Length is counted in native units. One level adds 15 UTF-16 units on Windows but 23 UTF-8
  // bytes on POSIX while the number has one digit, so the depth differs between platforms. The
  // number gives each level its own name.
  for (int i = 0; folder.native().size() < 300; ++i) {
    const std::string number = std::to_string(i);
    // The digits are ASCII, so copying them from char to char8_t one by one gives valid UTF-8.
    folder /= std::u8string(u8"d\u00E9j\u00E0 vu \u266A \u4E2D\u6587 ") +
              std::u8string(number.begin(), number.end());
#ifdef _WIN32
    // Folders are made one level at a time, since a call creates only the last component.
    // system_path() supplies the form that the wide Windows functions accept beyond the plain
    // length limit.
    CreateDirectoryW(system_path(folder).c_str(), nullptr);
#else
    std::filesystem::create_directory(folder);
#endif
  }
  return folder;
}

TEST(DecodePathText, LongPathsWithNamesOfAnyScriptLoad) {
  TempDir dir;
  const auto path = make_long_folder(dir.path()) / u8"\u00C9t\u00E9 \u266A.wav";
  ASSERT_GT(path.native().size(), 260u);
#ifdef _WIN32
  // Only the fixture writer needs the converted path. The decoder is given the plain one below, so
  // the test shows that it handles long paths by itself.
  const std::filesystem::path writable = system_path(path);
#else
  const std::filesystem::path& writable = path;
#endif
  ASSERT_EQ(test::write_tone_file(writable, AudioFormat::Wav, 44100, 2, 1000), "");
  EXPECT_TRUE(is_regular_file_path(path));
  // An existing folder must be told apart from a file even at this length.
  EXPECT_FALSE(is_regular_file_path(path.parent_path()));
  const DecodeResult result = decode_audio_frames(path);
  ASSERT_EQ(error_text(result), "");
  EXPECT_EQ(std::get<DecodedAudio>(result).name, "\xC3\x89t\xC3\xA9 \xE2\x99\xAA.wav");
  EXPECT_EQ(std::get<DecodedAudio>(result).path, path.string());
  EXPECT_EQ(std::get<DecodedAudio>(result).left.size(), 1000u);
  // A missing file in the long folder must be reported as missing. A path-length failure would
  // give another system text.
  EXPECT_EQ(error_text(decode_audio_frames(path.parent_path() / "gone.wav")),
            "Failed to stat file: " +
                std::make_error_code(std::errc::no_such_file_or_directory).message());
}

#ifndef _WIN32  // POSIX paths are bytes; Windows paths are always UTF-16.
// A path that is not UTF-8 must still open and keep its exact bytes; only the display name depends
// on being valid text.
TEST(DecodePathText, InvalidUtf8PathsDecodeAndKeepTheirBytes) {
  TempDir dir;
  // The byte 0xFF never occurs in UTF-8, so this folder name cannot be text.
  std::filesystem::create_directory(dir / "bad\xFF");
  const auto in_bad_dir = dir / "bad\xFF" / "tone.wav";
  const auto bad_name = dir / "\xC0\xAF.wav";  // an overlong '/'
  for (const auto& path : {in_bad_dir, bad_name}) {
    ASSERT_EQ(test::write_tone_file(path, AudioFormat::Wav, 44100, 1, 1000), "");
  }

  const DecodeResult in_dir = decode_audio_frames(in_bad_dir);
  ASSERT_EQ(error_text(in_dir), "");
  // The name comes from the last component alone, so an invalid folder above it does not matter.
  EXPECT_EQ(std::get<DecodedAudio>(in_dir).name, "tone.wav");
  EXPECT_EQ(std::get<DecodedAudio>(in_dir).path, in_bad_dir.native());

  const DecodeResult named = decode_audio_frames(bad_name);
  ASSERT_EQ(error_text(named), "");
  // A file name that is no valid text is replaced by the fixed name "Sample", while the path below
  // still holds the original bytes.
  EXPECT_EQ(std::get<DecodedAudio>(named).name, "Sample");
  EXPECT_EQ(std::get<DecodedAudio>(named).path, bad_name.native());
  EXPECT_EQ(std::get<DecodedAudio>(named).left.size(), 1000u);

  // An extension that is not text is refused for that.
  const auto bad_extension = dir / "tone.wa\xFF";
  ASSERT_EQ(test::write_tone_file(bad_extension, AudioFormat::Wav, 44100, 1, 1000), "");
  EXPECT_EQ(error_text(decode_audio_frames(bad_extension)),
            "File extension is not valid text (expected .wav, .flac, .mp3 or .ogg)");
}
#endif

// "sample-path" keeps a path as bytes: the same path comes back from them, also when
// it is no text (bytes on POSIX, unpaired surrogates on Windows), and bytes that
// name no path give none.
TEST(PathText, APathsBytesGiveTheSamePathBack) {
#ifdef _WIN32
  // Besides plain names and a proper surrogate pair, these hold a lone high surrogate in the
  // middle and at the end, a lone low one, and a lone high one directly before a valid pair.
  const std::wstring names[] = {
      L"plain.wav", L"t\u00F6ne \u266A.wav", L"\xD83C\xDFB9.wav", L"Dr\xD800m.wav",
      L"\xDC00",    L"\xDBFF\xDBFF\xDFFF",   L"a\xD800"};
  // Bytes that no Windows path produces: a surrogate pair written as two 3-byte sequences instead
  // of one 4-byte sequence, a byte foreign to UTF-8, an overlong '/', and a code point above
  // U+10FFFF. Accepting the first would give one path two byte forms.
  const std::vector<const char*> no_paths = {"\xED\xA0\x80\xED\xB0\x80", "\xFF", "\xC0\xAF",
                                             "\xF4\x90\x80\x80"};
  // An unpaired surrogate is written with the ordinary 3-byte pattern: D800 becomes ED A0 80.
  // Strict UTF-8 forbids this, so such bytes never pass for text.
  EXPECT_EQ(path_bytes(std::filesystem::path(L"Dr\xD800m")), "Dr\xED\xA0\x80m");
#else
  const std::string names[] = {"plain.wav",    "t\xC3\xB6ne \xE2\x99\xAA.wav",
                               "Dr\xFCm.wav",  "\xC0\xAF.wav",
                               "\xED\xA0\x80", "\xFF"};
  const std::vector<const char*> no_paths;  // every byte string is a POSIX path
  EXPECT_EQ(path_bytes(std::filesystem::path("Dr\xFCm")), "Dr\xFCm");
#endif
  for (const auto& name : names) {
    const std::filesystem::path path = std::filesystem::path("/music") / name;
    const std::string bytes = path_bytes(path);
    // The round trip must be exact, since the stored bytes are what finds the file again.
    EXPECT_EQ(path_from_bytes(bytes), path) << bytes;
    const std::optional<std::string> text = native_path_text(path.native());
    // A path has a text form exactly when its bytes are valid UTF-8, and then the two are
    // identical.
    EXPECT_EQ(is_valid_utf8(bytes), text.has_value()) << bytes;
    if (text) {
      EXPECT_EQ(bytes, *text);
    }
  }
  for (const char* bytes : no_paths) EXPECT_EQ(path_from_bytes(bytes), std::nullopt) << bytes;
  // The length is passed because a plain literal would end at the NUL. System calls end there too,
  // so these 8 bytes would name "/a" instead of the whole string.
  EXPECT_EQ(path_from_bytes(std::string("/a\0b.wav", 8)), std::nullopt);
  // For display, invalid input is replaced by U+FFFD: one for the stray byte FC, and one, not
  // three, for the complete 3-byte surrogate sequence. Valid characters around them stay.
  EXPECT_EQ(utf8_rendering("Dr\xFCm \xED\xA0\x80 \xC3\xB6"), "Dr\uFFFDm \uFFFD \u00F6");
}

// --- Sizes, files and content -------------------------------------------------------

class DecodeFileTest : public testing::Test {
 protected:
  TempDir dir_;
};

// 100 MiB is 100 * 1024 * 1024 = 104'857'600 bytes. The two files differ by one byte, which places
// the limit exactly.
TEST_F(DecodeFileTest, SizeLimitIsOneHundredMebibytesInclusive) {
  const auto at_limit = dir_ / "limit.wav";
  const auto over_limit = dir_ / "over.wav";
  write_sparse_file(at_limit, 104'857'600);
  write_sparse_file(over_limit, 104'857'601);
  // Zeros are no audio format: the size test passed and the probe refused it.
  EXPECT_TRUE(starts_with(error_text(decode_audio_frames(at_limit)), "Unsupported audio format: "));
  EXPECT_EQ(error_text(decode_audio_frames(over_limit)), "Audio file exceeds 100 MB limit");
}

TEST_F(DecodeFileTest, MetadataAndOpenFailuresCarryTheSystemText) {
  const std::string missing = error_text(decode_audio_frames(dir_ / "missing.wav"));
  EXPECT_EQ(missing, "Failed to stat file: " +
                         std::make_error_code(std::errc::no_such_file_or_directory).message());

  // A folder exists and has an accepted extension, yet it must be refused in the metadata step.
  // Only the prefix is compared, not the reason after it.
  std::filesystem::create_directory(dir_ / "folder.wav");
  EXPECT_TRUE(
      starts_with(error_text(decode_audio_frames(dir_ / "folder.wav")), "Failed to stat file: "));

#ifdef _WIN32
  // A file another program holds open without sharing refuses the open, after a
  // successful stat.
  const auto locked = dir_ / "locked.wav";
  ASSERT_EQ(test::write_tone_file(locked, AudioFormat::Wav, 44100, 1, 100), "");
  // A share mode of 0 makes other opens of the file fail while the handle lives.
  const HANDLE holder =
      CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  // An expectation rather than an assertion, so that a mismatch still reaches CloseHandle. The
  // open handle would otherwise keep the temporary folder from being deleted.
  EXPECT_EQ(error_text(decode_audio_frames(locked)),
            "Failed to open file: " + std::make_error_code(std::errc::permission_denied).message());
  CloseHandle(holder);
#else
  // A write-only kernel setting refuses reading even to root, after a successful stat.
  const std::filesystem::path write_only = "/proc/sys/vm/drop_caches";
  std::error_code error;
  // The overload with an error code does not throw where /proc is absent. The checks above have
  // already run when the test is skipped here.
  if (!std::filesystem::exists(write_only, error)) GTEST_SKIP() << "no write-only file to open";
  // The link supplies the .wav name that the extension check wants, while stat and open follow it
  // to the kernel file.
  std::filesystem::create_symlink(write_only, dir_ / "denied.wav");
  EXPECT_EQ(error_text(decode_audio_frames(dir_ / "denied.wav")),
            "Failed to open file: " + std::make_error_code(std::errc::permission_denied).message());
#endif
}

#ifndef _WIN32
// A path that another program swaps between a regular file and a FIFO: a decode
// either reads the file or refuses what it finds, at once, and never waits on the
// FIFO for a writer (which would hang a restore for good).
TEST_F(DecodeFileTest, APathSwappedForAFifoIsNeverWaitedOn) {
  const auto path = dir_ / "swapped.wav";
  const auto regular = dir_ / "regular.wav";
  const auto next = dir_ / "next.wav";
  ASSERT_EQ(test::write_tone_file(regular, AudioFormat::Wav, 44100, 1, 441), "");
  // A second name for the same file, so the swapper can bring the audio back by linking instead of
  // writing it again.
  std::filesystem::create_hard_link(regular, path);

  // The path always names something: each swap replaces it in one rename.
  std::atomic<bool> stop{false};
  // Each round puts a FIFO at path and then the regular file again. Both are prepared under the
  // name next and moved over path by rename, which replaces the target in one step. The rename
  // also frees next for the following mkfifo or link.
  std::thread swapper([&] {
    while (!stop.load()) {
      ::mkfifo(next.c_str(), 0600);
      std::filesystem::rename(next, path);
      std::filesystem::create_hard_link(regular, next);
      std::filesystem::rename(next, path);
    }
  });
  // A thread of its own is required: with a deferred launch the decodes would run only on get(),
  // and the timeout below could not work.
  auto decodes = std::async(std::launch::async, [&] {
    int refused = 0;
    for (int i = 0; i < 3000; ++i) {
      const std::string error = error_text(decode_audio_frames(path));
      // The FIFO must be refused in the metadata step, whether it is seen before or after the
      // open. Any other outcome has to be a full success.
      if (starts_with(error, "Failed to stat file: ")) {
        ++refused;
      } else {
        EXPECT_EQ(error, "");
      }
    }
    return refused;
  });
  const bool finished = decodes.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  // The swapper is stopped and joined before any assertion can leave the test, because destroying
  // a joinable std::thread ends the program.
  stop.store(true);
  swapper.join();
  if (!finished) {
    // Free the decode that waits for a writer, so that the test can end.
    for (const auto& entry : {path, next}) {
      // A non-blocking open for writing succeeds on a FIFO only if a reader is there, and it
      // releases a reader stuck in open(); closing it then gives end of file. Both names are
      // tried, as the swapper may have stopped between two renames. Without this the future's
      // destructor would wait for good.
      const int writer = ::open(entry.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
    }
  }
  ASSERT_TRUE(finished) << "a decode waited on the FIFO";
  // If no decode ever met the FIFO, the swaps did not overlap with the decodes and the test would
  // have proved nothing.
  EXPECT_GT(decodes.get(), 0) << "the swaps should have been seen";
}
#endif

// A hand-made 16-bit mono WAV header with the given rate and no frames after it.
std::string wav_header_with_rate(std::uint32_t rate) {
  // WAV fields are little-endian, so the lowest byte goes first whatever the machine's own byte
  // order.
  auto le32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  auto le16 = [](std::uint16_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
  };
  // 200 bytes at 2 bytes per mono frame make 100 frames, the count expected for streamed.wav.
  const std::string data(200, '\x10');
  // In order: PCM format tag, one channel, rate, bytes per second, bytes per frame and bits per
  // sample. These are the 16 bytes announced as the chunk's length below.
  const std::string fmt = le16(1) + le16(1) + le32(rate) + le32(rate * 2) + le16(2) + le16(16);
  const std::string body = "WAVEfmt " + le32(16) + fmt + "data" + le32(200) + data;
  // The RIFF size leaves out its own 8 leading bytes, so it is the length of body: 36 bytes of
  // headers plus the 200 data bytes, 236.
  return "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body;
}

TEST_F(DecodeFileTest, ContentDecidesTheFormatNotTheExtension) {
  // WAV content named .flac and MP3 content named .wav decode as what they are.
  ASSERT_EQ(test::write_tone_file(dir_ / "wav-inside.flac", AudioFormat::Wav, 44100, 1, 4410), "");
  ASSERT_EQ(test::write_tone_file(dir_ / "mp3-inside.wav", AudioFormat::Mp3, 44100, 1, 4410), "");
  const DecodeResult wav = decode_audio_frames(dir_ / "wav-inside.flac");
  ASSERT_EQ(error_text(wav), "");
  // The exact count proves that the WAV reader was used, since an MP3 decode would give a multiple
  // of 1152.
  EXPECT_EQ(std::get<DecodedAudio>(wav).left.size(), 4410u);
  const DecodeResult mp3 = decode_audio_frames(dir_ / "mp3-inside.wav");
  ASSERT_EQ(error_text(mp3), "");
  EXPECT_EQ(std::get<DecodedAudio>(mp3).left.size() % kMp3FrameSamples, 0u);
}

TEST_F(DecodeFileTest, AWavCutShortIsKeptWithAWarningFromItsDataChunk) {
  // 100 bytes of a 16-bit stereo WAV: the 44-byte header and 14 frames.
  ASSERT_EQ(test::write_audio_file(dir_ / "tiny.wav", AudioFormat::Wav, 44100, 2,
                                   test::make_noise(44100, 2, 5)),
            "");
  // (100 - 44) / 4 = 14 frames remain, while the header still announces 44100.
  std::filesystem::resize_file(dir_ / "tiny.wav", 100);
  // RF64 keeps the data chunk's size in its ds64 chunk.
  ASSERT_EQ(test::write_sndfile_format(dir_ / "cut.rf64.wav", SF_FORMAT_RF64 | SF_FORMAT_PCM_16,
                                       44100, 1, test::make_noise(10000, 1, 5)),
            "");
  // The 4948 frames expected below take 9896 bytes, so the chunks before the samples fill the
  // other 104.
  std::filesystem::resize_file(dir_ / "cut.rf64.wav", 10000);
  // A streamed WAV gives no size (0xFFFFFFFF): nothing is missing.
  std::string streamed = wav_header_with_rate(44100);
  // Offset 40 is the data chunk's size field: 12 bytes of RIFF header, 24 of format chunk and the
  // 4 letters "data" come before it.
  std::fill_n(streamed.begin() + 40, 4, '\xFF');
  write_bytes(dir_ / "streamed.wav", streamed);

  struct Case {
    const char* name;
    std::size_t frames;
    std::optional<std::string> warning;
  };
  for (const Case& c : {Case{"tiny.wav", 14, "File is cut short: 14 of 44100 frames"},
                        Case{"cut.rf64.wav", 4948, "File is cut short: 4948 of 10000 frames"},
                        Case{"streamed.wav", 100, std::nullopt}}) {
    const DecodeResult result = decode_audio_frames(dir_ / c.name);
    ASSERT_EQ(error_text(result), "") << c.name;
    EXPECT_EQ(std::get<DecodedAudio>(result).left.size(), c.frames) << c.name;
    EXPECT_EQ(std::get<DecodedAudio>(result).warning, c.warning) << c.name;
  }
  // The whole load hands the warning on with the sample.
  const auto loaded = decode_sample_file(dir_ / "tiny.wav");
  ASSERT_TRUE(std::holds_alternative<SampleData>(loaded));
  EXPECT_EQ(std::get<SampleData>(loaded).load_warning(), "File is cut short: 14 of 44100 frames");
}

TEST_F(DecodeFileTest, MpegAudioThatDoesNotDecodeIsNamedSo) {
  // An ID3 tag or a frame header followed by noise, a lone tag, frame headers only.
  const std::string noise(2000, '\x5A');
  // The length of 10 is given because the header contains NUL bytes. Its last byte sets the tag
  // size to 16, matching the 16 zeros after it, so the tag itself is complete.
  const std::string id3 =
      std::string("ID3\x03\x00\x00\x00\x00\x00\x10", 10) + std::string(16, '\0');
  const std::string frame("\xFF\xFB\x90\x00", 4);
  for (const std::string& bytes : {id3 + noise, frame + noise, id3, frame + frame}) {
    write_bytes(dir_ / "junk.mp3", bytes);
    // All four inputs share one fixed message. They differ in size (2026, 2004, 26 and 8 bytes),
    // so the size printed on failure tells them apart.
    EXPECT_EQ(error_text(decode_audio_frames(dir_ / "junk.mp3")), kInvalidMpegText) << bytes.size();
  }
}

TEST_F(DecodeFileTest, ContentFailuresNameTheirStep) {
  // Text, a container outside the four, a header without a usable rate, and the Ogg
  // capture pattern followed by no Ogg page.
  write_bytes(dir_ / "text.wav", "This is a text file, not audio.\n");
  write_bytes(dir_ / "rate0.wav", wav_header_with_rate(0));
  ASSERT_EQ(test::write_sndfile_format(dir_ / "aiff.wav", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100,
                                       1, test::make_tones(100, 1, 44100)),
            "");
  write_bytes(dir_ / "capture.ogg", "OggS and then text, not a page header.\n");
  // These names have accepted extensions, so the refusal must come from the content. Only the
  // prefix and the presence of some reason after it are checked.
  for (const char* name : {"text.wav", "rate0.wav", "aiff.wav", "capture.ogg"}) {
    const std::string error = error_text(decode_audio_frames(dir_ / name));
    EXPECT_TRUE(starts_with(error, "Unsupported audio format: ")) << name << ": " << error;
    EXPECT_GT(error.size(), std::string("Unsupported audio format: ").size()) << name;
  }

  // A container that is accepted, with a codec that is not.
  ASSERT_EQ(test::write_sndfile_format(dir_ / "opus.ogg", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 1,
                                       test::make_tones(4800, 1, 48000)),
            "");
  // The Ogg container passes the probe, so this failure belongs to the next step and has its own
  // prefix.
  EXPECT_EQ(error_text(decode_audio_frames(dir_ / "opus.ogg")),
            "Failed to create decoder: Opus in Ogg is not supported");

  // A valid header with no frames.
  ASSERT_EQ(test::write_audio_file(dir_ / "empty.wav", AudioFormat::Wav, 44100, 2, {}), "");
  // Opening succeeds here, so the empty result has to be turned into an error after decoding.
  EXPECT_EQ(error_text(decode_audio_frames(dir_ / "empty.wav")), "Decoded 0 audio samples");
}

std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Recomputes the checksum of the Ogg page at `page` (CRC-32, polynomial 0x04c11db7,
// not reflected, over the page with its checksum field zeroed), so that a changed
// page reaches the Vorbis header parser instead of being dropped as damaged.
void repair_ogg_page_checksum(std::string& bytes, std::size_t page) {
  // Plain char may be signed. Without the cast, bytes from 0x80 up would become huge sizes or set
  // extra bits in the checksum.
  const auto byte_at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  // Byte 26 of the 27-byte page header holds the number of segments, and a table with one length
  // byte per segment follows. The page size is header, table and the sum of those lengths: one
  // segment of 30 bytes gives 27 + 1 + 30 = 58.
  const std::size_t segments = byte_at(page + 26);
  std::size_t size = 27 + segments;
  for (std::size_t i = 0; i < segments; ++i) size += byte_at(page + 27 + i);
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(page) + 22, 4, '\0');
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < size; ++i) {
    // The CRC is not reflected, so each byte enters at the top and the register shifts left.
    crc ^= std::uint32_t{byte_at(page + i)} << 24;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
  }
  // The checksum is stored low byte first in bytes 22 to 25 of the page, unlike the high-bit-first
  // order of the calculation.
  for (std::size_t i = 0; i < 4; ++i) bytes[page + 22 + i] = static_cast<char>(crc >> (8 * i));
}

TEST_F(DecodeFileTest, BrokenVorbisHeadersFailCleanly) {
  // Under the leak checker this also shows that nothing stays allocated.
  const auto valid_path = dir_ / "valid.ogg";
  ASSERT_EQ(test::write_tone_file(valid_path, AudioFormat::OggVorbis, 44100, 1, 4410), "");
  const std::string valid = read_bytes(valid_path);
  // A Vorbis header packet starts with a type byte and the word "vorbis": 1 is the identification
  // header and 5 the setup header.
  const std::size_t id_header = valid.find("\x01vorbis");
  const std::size_t setup_header = valid.find("\x05vorbis");
  ASSERT_NE(setup_header, std::string::npos);
  // Searching backwards finds the page on which the setup header begins; searching forwards from
  // the header finds the page after it, taken as the first one with audio.
  const std::size_t setup_page = valid.rfind("OggS", setup_header);
  const std::size_t first_audio_page = valid.find("OggS", setup_header);
  // The identification header must be in the page at offset 0, because the version case recomputes
  // the checksum there.
  ASSERT_EQ(valid.rfind("OggS", id_header), 0u);
  ASSERT_NE(first_audio_page, std::string::npos);

  const std::string malformed =
      "Unsupported audio format: Supported file format but file is malformed.";
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected_error;
  };
  std::vector<Case> cases;
  {
    // The codebook count and the first codebook's sync pattern.
    std::string bytes = valid;
    // The first 7 bytes, type and "vorbis", stay intact, so the packet is still recognized as a
    // setup header and its contents must cause the failure.
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(setup_header) + 7, 16, '\0');
    // The case takes a copy of the bytes, so the checksum written afterwards does not change it.
    // The pair covers damage caught by the page checksum and damage that only the header parser
    // can see.
    cases.push_back({"setup overwritten, page dropped as damaged", bytes, malformed});
    repair_ogg_page_checksum(bytes, setup_page);
    cases.push_back({"setup overwritten, page intact", bytes, malformed});
  }
  {
    std::string bytes = valid;
    bytes[id_header + 7] = 1;  // Vorbis version 1 does not exist
    repair_ogg_page_checksum(bytes, 0);
    cases.push_back({"unknown Vorbis version", bytes, malformed});
  }
  cases.push_back({"cut inside the setup header", valid.substr(0, setup_header + 40), malformed});
  // All the headers are complete here, so the file opens and fails only because no audio follows.
  cases.push_back({"headers only", valid.substr(0, first_audio_page), "Decoded 0 audio samples"});

  for (const Case& c : cases) {
    const auto path = dir_ / "broken.ogg";
    write_bytes(path, c.bytes);
    EXPECT_EQ(error_text(decode_audio_frames(path)), c.expected_error) << c.name;
  }
}

TEST_F(DecodeFileTest, ChainedOggKeepsOnlyItsFirstStream) {
  // The first stream's audio fits in one page, which a seekable open would lose.
  const auto first_path = dir_ / "first.ogg";
  const auto stereo_path = dir_ / "stereo.ogg";
  const auto opus_path = dir_ / "opus.ogg";
  ASSERT_EQ(test::write_tone_file(first_path, AudioFormat::OggVorbis, 44100, 1, 4410), "");
  ASSERT_EQ(test::write_tone_file(stereo_path, AudioFormat::OggVorbis, 44100, 2, 44100), "");
  ASSERT_EQ(test::write_sndfile_format(opus_path, SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 1,
                                       test::make_tones(4800, 1, 48000)),
            "");
  const std::string first = read_bytes(first_path);
  // The second stream differs from the first in channels or in codec. Neither may add frames to
  // the result or turn it into an error.
  for (const auto& second_path : {stereo_path, opus_path}) {
    const std::string second = read_bytes(second_path);
    // Bytes 14 to 17 of a page are the stream's serial number. With equal serials the two parts
    // would not be distinct streams.
    ASSERT_NE(first.substr(14, 4), second.substr(14, 4)) << "chained streams need their own serial";
    const auto path = dir_ / "chained.ogg";
    write_bytes(path, first + second);
    const DecodeResult result = decode_audio_frames(path);
    ASSERT_EQ(error_text(result), "") << second_path;
    const auto& audio = std::get<DecodedAudio>(result);
    EXPECT_EQ(audio.left.size(), 4410u) << second_path;
    // The first stream is mono, so equal sides also show that nothing of the stereo stream was
    // mixed in.
    EXPECT_EQ(audio.left, audio.right) << second_path;
  }
}

// --- The whole load ---------------------------------------------------------------

TEST_F(DecodeFileTest, SampleFileBuildsTheSampleOrPassesTheError) {
  const auto path = dir_ / "stereo.flac";
  ASSERT_EQ(test::write_tone_file(path, AudioFormat::Flac, 4000, 2, 4000), "");
  const auto result = decode_sample_file(path);
  ASSERT_TRUE(std::holds_alternative<SampleData>(result));
  const auto& sample = std::get<SampleData>(result);
  EXPECT_EQ(sample.name(), "stereo.flac");
  EXPECT_EQ(sample.path(), path.string());
  // Upsampled twice over to the lowest stored rate: one second still.
  EXPECT_EQ(sample.frame_count(), 8000u);
  EXPECT_EQ(sample.sample_rate(), 8000.0f);

  // No such file exists, yet the error is about the extension: the name is checked before the file
  // system is asked.
  const auto refused = decode_sample_file(dir_ / "x.aiff");
  ASSERT_TRUE(std::holds_alternative<DecodeError>(refused));
  EXPECT_EQ(std::get<DecodeError>(refused).message, "Unsupported file extension '.aiff'");
}

// Decodes the same files one after another and then all at once. Any state shared between decodes
// would show up as a difference in samples or errors.
TEST_F(DecodeFileTest, DecodesInParallelLikeOneAtATime) {
  std::vector<std::filesystem::path> paths;
  for (AudioFormat format : test::kAllAudioFormats) {
    paths.push_back(dir_ / (std::string("parallel.") + test::file_extension(format)));
    // Noise rather than tones, so that samples taken from the wrong place or file would not match
    // by chance.
    ASSERT_EQ(test::write_audio_file(paths.back(), format, 44100, 2, test::make_noise(22050, 2, 3)),
              "");
  }
  // A failing file takes part too, so the error path also runs beside the successful decodes.
  paths.push_back(dir_ / "garbage.wav");
  write_bytes(paths.back(), "garbage");

  std::vector<DecodeResult> serial;
  for (const auto& path : paths) serial.push_back(decode_audio_frames(path));
  // Sized before the threads start: each one assigns only its own element, and the vector never
  // reallocates under them.
  std::vector<DecodeResult> parallel(paths.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // The index is captured by value, because the loop variable changes while the thread is
    // running.
    threads.emplace_back([&, i] { parallel[i] = decode_audio_frames(paths[i]); });
  }
  for (auto& thread : threads) thread.join();

  for (std::size_t i = 0; i < paths.size(); ++i) {
    // Equal error texts have to be established first: only then does the serial result hold audio
    // wherever the parallel one does, as std::get below requires.
    ASSERT_EQ(error_text(parallel[i]), error_text(serial[i])) << paths[i];
    if (const auto* audio = std::get_if<DecodedAudio>(&parallel[i])) {
      EXPECT_EQ(audio->left, std::get<DecodedAudio>(serial[i]).left) << paths[i];
      EXPECT_EQ(audio->right, std::get<DecodedAudio>(serial[i]).right) << paths[i];
    }
  }
}

}  // namespace
}  // namespace zelvo::sample
