/*
 * Checks pitch detection and note naming against synthetic signals whose answer can be worked out
 * by hand. Helpers build cosines or sparse impulses, and most detection cases pass one buffer as
 * both channels and compare the returned frequency exactly. Table-driven suites probe the limits
 * on length, rate, lag range, threshold and window start. A plain reimplementation then serves as
 * the yardstick for pseudo-random signals, and the last suites feed frequencies straight to the
 * naming step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "sample/pitch.h"

namespace zelvo::sample {
namespace {

// Phase starts at zero, so frame 0 holds the full amplitude. The level checks at frame 0 and at an
// onset rely on that.
std::vector<float> cosine(double hz, double rate, std::size_t frames, float amplitude) {
  std::vector<float> out(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    out[i] = amplitude * static_cast<float>(
                             std::cos(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
  }
  return out;
}

struct Impulse {
  std::size_t at;
  float value;
};

// Every position must be below frames, as the write is not bounds-checked. If a position is listed
// twice, the later value stays.
std::vector<float> impulses(std::size_t frames, const std::vector<Impulse>& list) {
  std::vector<float> out(frames, 0.0f);
  for (const Impulse& impulse : list) out[impulse.at] = impulse.value;
  return out;
}

// The first impulse sits at frame 0. The period must be above zero or the loop would not end.
std::vector<Impulse> train(std::size_t period, std::size_t frames, float value = 1.0f) {
  std::vector<Impulse> list;
  for (std::size_t at = 0; at < frames; at += period) list.push_back({at, value});
  return list;
}

// Feeds the same buffer to both channels so the mono mix has the shape under test, and reduces the
// result to a value that EXPECT_EQ can compare, empty case included.
std::optional<float> detected_frequency(const std::vector<float>& mono, float rate) {
  const auto pitch = detect_pitch(mono, mono, rate);
  if (!pitch) return std::nullopt;
  return pitch->frequency;
}

// Lags are whole frames: 44100 / 440 = 100.2 becomes 100, which reads as 441 Hz. That is 1200 *
// log2(441 / 440) = 3.93 cents above A4, and 72 - 69.04 leaves 2.96 semitones up to C5.
TEST(DetectPitch, SineAt440HzIsA4SlightlySharp) {
  const std::vector<float> tone = cosine(440.0, 44100.0, 44100, 0.8f);
  const auto pitch = detect_pitch(tone, tone, 44100.0f);
  ASSERT_TRUE(pitch.has_value());
  EXPECT_FLOAT_EQ(pitch->frequency, 441.0f);  // best lag 100 frames
  EXPECT_EQ(pitch->note_name, "A4");
  EXPECT_NEAR(pitch->cents, 3.93f, 0.01f);
  EXPECT_NEAR(pitch->tune_to_c, 2.96f, 0.01f);  // up to C5 (note 72)
}

TEST(DetectPitch, UsesTheMonoMixOfBothChannels) {
  // Opposite channels cancel: nothing to hear, nothing to detect.
  const std::vector<float> left = cosine(440.0, 44100.0, 8192, 0.8f);
  std::vector<float> right = left;
  for (float& x : right) x = -x;
  EXPECT_FALSE(detect_pitch(left, right, 44100.0f).has_value());
  // One silent channel halves the level but keeps the pitch.
  const std::vector<float> silent(8192, 0.0f);
  EXPECT_TRUE(detect_pitch(left, silent, 44100.0f).has_value());
}

struct SizeCase {
  const char* name;
  std::size_t frames;
  float rate;
  std::optional<float> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SizeCase. Without it a failure would print the raw bytes of the case.
void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.name << ": " << c.frames << " frames at " << c.rate << " Hz";
}

class DetectPitchSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(DetectPitchSizes, NeedsAThousandFramesAndEightKilohertz) {
  const SizeCase& c = GetParam();
  // 400 Hz: a period of 20 frames at 8000 Hz.
  const std::vector<float> tone = cosine(400.0, c.rate, c.frames, 0.8f);
  // Exact equality works because 8000 / 20 is exactly 400 in float. Two empty optionals also
  // compare equal, which covers the rejected cases.
  EXPECT_EQ(detected_frequency(tone, c.rate), c.expected);
}

// The generator's names become part of the test names, so they must be unique and hold only
// characters GoogleTest accepts there. An infinite rate turns the cosine into a constant 0.8, a
// loud and finite signal, so the level cannot be what rejects it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetectPitchSizes,
    testing::Values(
        SizeCase{"frames1024", 1024, 8000.0f, 400.0f},
        SizeCase{"frames1023", 1023, 8000.0f, std::nullopt},
        SizeCase{"rate7999", 4096, 7999.0f, std::nullopt},
        SizeCase{"rateNaN", 4096, std::numeric_limits<float>::quiet_NaN(), std::nullopt},
        SizeCase{"rateInfinite", 4096, std::numeric_limits<float>::infinity(), std::nullopt}),
    [](const testing::TestParamInfo<SizeCase>& tested) { return std::string(tested.param.name); });

// At 8000 Hz the lags run from 6 to 200 frames and the window of 1024 frames starts at 0,
// so impulse patterns set the correlation of each lag exactly.
struct ImpulseCase {
  const char* name;
  std::vector<Impulse> pattern;
  std::optional<float> expected;
};

void PrintTo(const ImpulseCase& c, std::ostream* os) { *os << c.name; }

class DetectPitchImpulses : public testing::TestWithParam<ImpulseCase> {};

TEST_P(DetectPitchImpulses, PicksTheBestLagInRange) {
  const ImpulseCase& c = GetParam();
  EXPECT_EQ(detected_frequency(impulses(1024, c.pattern), 8000.0f), c.expected);
}

// Range ends at 8000 Hz: floor(8000 / 1200) = 6 and ceil(8000 / 40) = 200. A period of 5 is too
// short, so its double, lag 10, wins with 800 Hz; a period of 201 has no multiple in range. Each
// pattern has an impulse at frame 0, because that frame alone decides whether the level is high
// enough.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetectPitchImpulses,
    testing::Values(ImpulseCase{"shortestLag", train(6, 1024), 8000.0f / 6.0f},
                    ImpulseCase{"belowShortestTakesTwoPeriods", train(5, 1024), 800.0f},
                    ImpulseCase{"longestLag", train(200, 1024), 40.0f},
                    ImpulseCase{"beyondLongest", train(201, 1024), std::nullopt},
                    // r = 0.3 / 1.09 = 0.275 against r = 0.25 / 1.0625 = 0.235.
                    ImpulseCase{"justAboveThreshold", {{0, 1.0f}, {100, 0.3f}}, 80.0f},
                    ImpulseCase{"justBelowThreshold", {{0, 1.0f}, {100, 0.25f}}, std::nullopt},
                    // Lags 50, 100 and 150 each see one product of 1: the shortest wins.
                    ImpulseCase{"tieGoesToShortest", {{0, 1.0f}, {50, 1.0f}, {150, 1.0f}}, 160.0f},
                    // The last product of lag 100 (k = 923) is the only one.
                    ImpulseCase{"lastProductCounts", {{0, 0.5f}, {923, 1.0f}, {1023, 1.0f}}, 80.0f},
                    ImpulseCase{"negativeOnly", {{0, 1.0f}, {100, -1.0f}}, std::nullopt},
                    ImpulseCase{"startBelowLevel", train(20, 1024, 0.009f), std::nullopt}),
    [](const testing::TestParamInfo<ImpulseCase>& tested) {
      return std::string(tested.param.name);
    });

// Only frames 0, 32, 64, ... of the first half second (up to 4000 at 8000 Hz) decide
// where the window starts.
struct OnsetCase {
  const char* name;
  std::size_t onset;
  bool detected;
};

void PrintTo(const OnsetCase& c, std::ostream* os) {
  *os << c.name << ": onset at frame " << c.onset;
}

class DetectPitchQuietStart : public testing::TestWithParam<OnsetCase> {};

TEST_P(DetectPitchQuietStart, LooksOnlyAtEvery32ndFrameOfTheFirstHalfSecond) {
  const OnsetCase& c = GetParam();
  const std::size_t frames = 2 * 8000;
  std::vector<float> x = cosine(400.0, 8000.0, frames, 0.009f);
  const std::vector<float> loud = cosine(400.0, 8000.0, frames - c.onset, 0.5f);
  // Overwrites the quiet tone from the onset to the end. The loud part restarts at phase zero, so
  // the onset frame itself has magnitude 0.5.
  std::copy(loud.begin(), loud.end(), x.begin() + static_cast<std::ptrdiff_t>(c.onset));
  EXPECT_EQ(detect_pitch(x, x, 8000.0f).has_value(), c.detected);
}

// Frame 4000 is 125 * 32, the last one checked. With onset 3969 that frame is 31 frames into the
// loud tone, where the cosine is about -0.95, so the level must be taken as a magnitude. The quiet
// part peaks at 0.009, under the 0.01 needed.
INSTANTIATE_TEST_SUITE_P(Cases, DetectPitchQuietStart,
                         testing::Values(OnsetCase{"lastCheckedFrame", 4000, true},
                                         OnsetCase{"betweenCheckedFrames", 3969, true},
                                         OnsetCase{"afterLastCheckedFrame", 4001, false},
                                         OnsetCase{"afterHalfSecond", 8000, false}),
                         [](const testing::TestParamInfo<OnsetCase>& tested) {
                           return std::string(tested.param.name);
                         });

TEST(DetectPitch, WindowStartsAtTheLoudestCheckedFrameWithinReach) {
  // Period 50 at 0.9 up to frame 3200, then period 80 at 1.0 from frame 3200 (a checked
  // frame). The window follows the louder part, unless w - 4096 keeps it earlier.
  auto signal = [](std::size_t frames) {
    std::vector<Impulse> list;
    for (std::size_t at = 0; at < 3200; at += 50) list.push_back({at, 0.9f});
    for (std::size_t at = 3200; at < frames; at += 80) list.push_back({at, 1.0f});
    return impulses(frames, list);
  };
  // Here w - 4096 = 8192 does not bind, so the search reaches frame 3200 and the window sees just
  // period 80: 8000 / 80 = 100 Hz.
  EXPECT_EQ(detected_frequency(signal(12288), 8000.0f), 100.0f);
  // Here the search stops at 6000 - 4096 = 1904. The loudest checked value is 0.9, first met at
  // frame 0, so period 50 fills most of the window: 8000 / 50 = 160 Hz.
  EXPECT_EQ(detected_frequency(signal(6000), 8000.0f), 160.0f);
}

TEST(DetectPitch, NoiseAndBrokenFramesGiveNoPitch) {
  std::vector<float> noise(8192);
  std::uint32_t state = 12345;
  for (float& x : noise) {
    // Unsigned wraparound is the modulus of this generator, so the noise is the same on every run.
    // The upper 24 bits fit a float exactly and map to -0.5 up to just under 0.5.
    state = state * 1664525u + 1013904223u;
    x = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
  }
  EXPECT_FALSE(detect_pitch(noise, noise, 44100.0f).has_value());

  const std::vector<float> nan(8192, std::numeric_limits<float>::quiet_NaN());
  EXPECT_FALSE(detect_pitch(nan, nan, 44100.0f).has_value());
  std::vector<float> spiky = cosine(440.0, 44100.0, 8192, 0.8f);
  // Frame 640 is 20 * 32, a checked frame, so the infinity counts as the loudest level and lies
  // inside the window.
  spiky[640] = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(detect_pitch(spiky, spiky, 44100.0f).has_value());
}

// The per-lag sums run in k order, as this plain version does, whatever the lag blocking.
std::optional<float> reference_frequency(const std::vector<float>& x, float rate) {
  const std::size_t w = x.size();
  const std::size_t n = std::min<std::size_t>(w, 4096);
  // Last frame that may start the window: within half a second, and early enough that n frames
  // still follow. For w = n this is 0, so the window cannot move. x must not be empty.
  const auto limit = std::min(static_cast<std::size_t>(std::floor(rate * 0.5)), w - n);
  float level = std::fabs(x[0]);
  std::size_t start = 0;
  for (std::size_t i = 32; i <= limit; i += 32) {
    // Strictly greater keeps the earliest of equally loud frames. A NaN compares false and is
    // passed over.
    if (std::fabs(x[i]) > level) {
      level = std::fabs(x[i]);
      start = i;
    }
  }
  if (level < 0.01f) return std::nullopt;
  float energy = 0.0f;
  for (std::size_t k = 0; k < n; ++k) energy += x[start + k] * x[start + k];
  const auto first = static_cast<std::size_t>(std::floor(rate / 1200.0));
  // The n / 2 cap matters for short input at high rates: 1024 frames at 44100 Hz stop at lag 512
  // instead of 1103.
  const auto last = std::min(n / 2, static_cast<std::size_t>(std::ceil(rate / 40.0)));
  float best = 0.0f;
  std::size_t best_lag = 0;
  for (std::size_t lag = first; lag <= last; ++lag) {
    float sum = 0.0f;
    // Longer lags add fewer products but are divided by the same full energy. This favours a
    // period over its multiples.
    for (std::size_t k = 0; k + lag < n; ++k) sum += x[start + k] * x[start + k + lag];
    // Strictly greater lets the shortest lag win a tie, and a NaN ratio can never become the best.
    if (sum / energy > best) {
      best = sum / energy;
      best_lag = lag;
    }
  }
  if (best_lag == 0 || best < 0.25f) return std::nullopt;
  return rate / static_cast<float>(best_lag);
}

TEST(DetectPitch, MatchesPlainSequentialSums) {
  std::uint32_t state = 99;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  int detected = 0;
  for (int trial = 0; trial < 40; ++trial) {
    // Draws give 1024 to 9023 frames, rates from 8000 to 97999 Hz and tones from 40 to 1539 Hz, so
    // both detector minimums are met. The order of the draws fixes the sequence; adding one
    // changes all later trials.
    const std::size_t frames = 1024 + next() % 8000;
    const float rate = 8000.0f + static_cast<float>(next() % 90000);
    const double hz = 40.0 + next() % 1500;
    std::vector<float> x = cosine(hz, rate, frames, 0.5f);
    for (float& v : x) v += 0.4f * (static_cast<float>(next()) / 16777216.0f - 0.5f);
    const auto expected = reference_frequency(x, rate);
    EXPECT_EQ(detected_frequency(x, rate), expected) << "frames " << frames << " rate " << rate;
    detected += expected.has_value() ? 1 : 0;
  }
  // Guards against a hollow pass in which both sides mostly agree on finding no pitch.
  EXPECT_GT(detected, 30);
}

struct NoteCase {
  float frequency;
  const char* note;
  float cents;
  float tune_to_c;
};

void PrintTo(const NoteCase& c, std::ostream* os) { *os << c.frequency << " Hz, " << c.note; }

class PitchNaming : public testing::TestWithParam<NoteCase> {};

TEST_P(PitchNaming, NamesNoteCentsAndNearestC) {
  const NoteCase& c = GetParam();
  const auto info = pitch_info_for_frequency(c.frequency);
  // Stops here on an empty result, since the lines below dereference it.
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->note_name, c.note);
  EXPECT_FLOAT_EQ(info->frequency, c.frequency);
  EXPECT_NEAR(info->cents, c.cents, 0.01f);
  EXPECT_NEAR(info->tune_to_c, c.tune_to_c, 0.001f);
}

// tune_to_c is the signed distance to the closest C: F4 is note 65, so 60 - 65 = -5. For 1225 Hz
// the note number is 86.7265, which rounds to 87 (D#6) at -27.35 cents and lies 2.7265 above C6.
// MIDI -1 needs floored division, as truncation would put B in the wrong octave.
INSTANTIATE_TEST_SUITE_P(
    Cases, PitchNaming,
    testing::Values(NoteCase{440.0f, "A4", 0.0f, 3.0f}, NoteCase{261.62558f, "C4", 0.0f, 0.0f},
                    NoteCase{466.16376f, "A#4", 0.0f, 2.0f},
                    NoteCase{349.22824f, "F4", 0.0f, -5.0f},
                    // Exactly between two Cs, rounding away from zero goes up: n = 66 and 78.
                    NoteCase{369.99442f, "F#4", 0.0f, 6.0f},
                    NoteCase{739.98883f, "F#5", 0.0f, 6.0f}, NoteCase{27.5f, "A0", 0.0f, 3.0f},
                    NoteCase{8.175799f, "C-1", 0.0f, 0.0f},
                    NoteCase{7.7169266f, "B-2", 0.0f, 1.0f},  // MIDI -1
                    NoteCase{1225.0f, "D#6", -27.35f, -2.7265f}));

// Infinity is positive but has no finite note number, so it is refused along with zero, negatives
// and NaN.
TEST(PitchNaming, RejectsFrequenciesThatAreNotPositive) {
  EXPECT_FALSE(pitch_info_for_frequency(0.0f).has_value());
  EXPECT_FALSE(pitch_info_for_frequency(-440.0f).has_value());
  EXPECT_FALSE(pitch_info_for_frequency(std::numeric_limits<float>::quiet_NaN()).has_value());
  EXPECT_FALSE(pitch_info_for_frequency(std::numeric_limits<float>::infinity()).has_value());
}

}  // namespace
}  // namespace zelvo::sample
