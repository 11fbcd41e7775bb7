/*
 * Builds small stereo samples in memory, runs them through normalize_and_trim and checks the
 * frames, gain and analysis that come back. The helpers at the top synthesise a tone behind a
 * quiet lead-in, wrap two channels in a SampleData and measure its peak. The expected numbers
 * describe one rule: frames before the first one reaching 0.004 in either channel are dropped,
 * then both channels are scaled by 0.944 / peak, capped at 16. Two parameterised suites cover the
 * gain and the trim point; the single tests cover silence, NaN, empty input, a repeated run and
 * the redone analysis.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sample/normalize.h"
#include "sample/sample_data.h"
#include "sample/slicing.h"

namespace zelvo::sample {
namespace {

// A 220 Hz tone peaking at `peak` after `lead_in` frames of `lead_level` DC.
std::vector<float> tone_after_lead_in(std::size_t lead_in, float lead_level, std::size_t frames,
                                      float peak) {
  // The buffer is first filled with lead_level, then the loop overwrites all but the first lead_in
  // frames. With a lead_in of 0, no frame keeps lead_level.
  std::vector<float> out(lead_in + frames, lead_level);
  for (std::size_t i = 0; i < frames; ++i) {
    // Starts at the peak so the first kept frame is known.
    out[lead_in + i] = peak * static_cast<float>(std::cos(2.0 * std::numbers::pi * 220.0 *
                                                          static_cast<double>(i) / 44100.0));
  }
  return out;
}

// Both channels are taken by value and moved on, so a test can pass the same vector twice and
// still compare against it afterwards. The tests index both channels up to frame_count(), so pass
// equal lengths.
SampleData make_sample(std::vector<float> left, std::vector<float> right, float rate = 44100.0f) {
  return SampleData("loop.wav", std::string("/samples/loop.wav"), rate, std::move(left),
                    std::move(right));
}

// Largest absolute value over both channels, or 0 for an empty sample. Because the running peak
// comes first in the list, a NaN never compares greater and is passed over.
float peak_of(const SampleData& sample) {
  float peak = 0.0f;
  for (std::size_t i = 0; i < sample.frame_count(); ++i) {
    peak = std::max({peak, std::fabs(sample.left()[i]), std::fabs(sample.right()[i])});
  }
  return peak;
}

TEST(NormalizeAndTrim, TrimsTheQuietLeadInAndRaisesThePeak) {
  // The lead-in sits at 0.003, just under the 0.004 threshold, and the tone opens at its 0.5 peak.
  // All 1000 lead-in frames therefore go, and frame 0 of the result is the peak itself, raised to
  // 0.944.
  const std::vector<float> mono = tone_after_lead_in(1000, 0.003f, 9000, 0.5f);
  const SampleData result = normalize_and_trim(make_sample(mono, mono, 48000.0f));
  ASSERT_EQ(result.frame_count(), 9000u);
  EXPECT_NEAR(peak_of(result), 0.944f, 1e-6f);
  EXPECT_NEAR(result.left()[0], 0.944f, 1e-6f);
  EXPECT_EQ(result.name(), "loop.wav");
  EXPECT_EQ(result.path(), std::optional<std::string>("/samples/loop.wav"));
  EXPECT_EQ(result.sample_rate(), 48000.0f);
}

struct GainCase {
  // Becomes part of the test's name, so it must be unique within the suite and hold no spaces or
  // punctuation.
  const char* name;
  float peak;
  float gain;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to describe a failing
// case; without it the struct would be shown as raw bytes.
void PrintTo(const GainCase& c, std::ostream* os) { *os << c.name << ": peak " << c.peak; }

class NormalizeGain : public testing::TestWithParam<GainCase> {};

TEST_P(NormalizeGain, ScalesEveryFrameByOneGain) {
  const GainCase& c = GetParam();
  const std::vector<float> left = tone_after_lead_in(0, 0.0f, 4410, c.peak);
  std::vector<float> right = left;
  // The right channel is inverted and half as loud, so a gain worked out for each channel
  // separately would double it against the left and fail the checks below.
  for (float& x : right) x *= -0.5f;
  const SampleData result = normalize_and_trim(make_sample(left, right));
  ASSERT_EQ(result.frame_count(), left.size());
  // Every seventh frame is compared, which samples different points of the wave without checking
  // all 4410.
  for (std::size_t i = 0; i < left.size(); i += 7) {
    ASSERT_NEAR(result.left()[i], left[i] * c.gain, 1e-5f) << i;
    ASSERT_NEAR(result.right()[i], right[i] * c.gain, 1e-5f) << i;
  }
  EXPECT_NEAR(peak_of(result), c.peak * c.gain, 1e-5f);
}

// A peak of 0.01 would need a gain of 94.4, so the cap of 16 applies and the result peaks at only
// 0.16. A peak of 1.5 gives a gain of about 0.629, which shows that loud input is turned down as
// well.
INSTANTIATE_TEST_SUITE_P(Cases, NormalizeGain,
                         testing::Values(GainCase{"quietCappedAtSixteen", 0.01f, 16.0f},
                                         GainCase{"halfScale", 0.5f, 1.888f},
                                         GainCase{"tooLoud", 1.5f, 0.944f / 1.5f}),
                         [](const testing::TestParamInfo<GainCase>& tested) {
                           return std::string(tested.param.name);
                         });

struct TrimCase {
  const char* name;
  float left_level;  // of the frame after two quiet ones
  float right_level;
  // Number of frames expected to be dropped from the front.
  std::size_t trimmed;
};

void PrintTo(const TrimCase& c, std::ostream* os) {
  *os << c.name << ": levels " << c.left_level << ", " << c.right_level;
}

class NormalizeTrim : public testing::TestWithParam<TrimCase> {};

TEST_P(NormalizeTrim, KeepsFromTheFirstFrameAtThreshold) {
  const TrimCase& c = GetParam();
  // Frames 0 and 1 stay below 0.004 in both channels, and frame 2 is the one under test. If it
  // counts, 2 frames go and the quiet frame 3 is kept, since trimming stops at the first hit. If
  // not, 0.0039 in frame 3 fails too and the 0.5 in frame 4 ends the trim after 4.
  std::vector<float> left{0.001f, -0.002f, c.left_level, 0.0039f, 0.5f, 0.25f};
  std::vector<float> right{0.0f, 0.003f, c.right_level, 0.0f, 0.1f, 0.0f};
  const SampleData result = normalize_and_trim(make_sample(left, right));
  EXPECT_EQ(result.frame_count(), left.size() - c.trimmed);
  // The 0.5 peak survives in each case, so the gain is 1.888 throughout and the last frame becomes
  // 0.472.
  EXPECT_NEAR(result.left().back(), 0.25f * 0.944f / 0.5f, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeTrim,
    testing::Values(TrimCase{"exactlyThresholdCounts", 0.004f, 0.0f, 2},
                    TrimCase{"negativeCounts", -0.004f, 0.0f, 2},
                    TrimCase{"rightChannelCounts", 0.0f, 0.004f, 2},
                    TrimCase{"justBelow", 0.0039999f, 0.0f, 4},
                    TrimCase{"nanIgnored", std::numeric_limits<float>::quiet_NaN(), 0.0f, 4}),
    [](const testing::TestParamInfo<TrimCase>& tested) { return std::string(tested.param.name); });

TEST(NormalizeAndTrim, SilenceIsKeptWholeAndRaisedSixteenTimes) {
  // No frame reaches the threshold, so there is no point to trim to and all 2000 frames stay. The
  // gain would be 944 but is capped at 16.
  const std::vector<float> quiet(2000, 0.001f);
  const SampleData result = normalize_and_trim(make_sample(quiet, quiet));
  ASSERT_EQ(result.frame_count(), 2000u);
  EXPECT_FLOAT_EQ(result.left()[0], 0.016f);

  // A zero peak must not end in a division that turns the frames into NaN; the vectors would then
  // compare unequal.
  const std::vector<float> zeros(2000, 0.0f);
  EXPECT_EQ(normalize_and_trim(make_sample(zeros, zeros)).left(), zeros);
}

TEST(NormalizeAndTrim, NanFramesNeitherSetTheGainNorStopIt) {
  // The louder channel's peak sets the gain; a NaN frame cannot, and stays NaN.
  std::vector<float> left{0.5f, -0.25f, std::numeric_limits<float>::quiet_NaN(), 0.1f};
  std::vector<float> right{0.0f, 0.0f, 0.0f, 2.0f};
  const SampleData result = normalize_and_trim(make_sample(left, right));
  // The gain is 0.944 / 2.0 = 0.472, taken from the right channel, so the left channel's 0.5
  // becomes only 0.236.
  EXPECT_FLOAT_EQ(result.left()[0], 0.5f * 0.944f / 2.0f);
  EXPECT_TRUE(std::isnan(result.left()[2]));
  EXPECT_FLOAT_EQ(result.right()[3], 0.944f);
}

TEST(NormalizeAndTrim, EmptySampleComesBackUnchanged) {
  // Slices set beforehand survive here, unlike in a sample with frames, where they are detected
  // again.
  const SampleData empty = make_sample({}, {}).with_slices({0.0f, 0.5f});
  const SampleData result = normalize_and_trim(empty);
  EXPECT_EQ(result.frame_count(), 0u);
  EXPECT_EQ(result.shared_left(), empty.shared_left());
  EXPECT_EQ(result.slices(), empty.slices());
  EXPECT_EQ(result.name(), empty.name());
  EXPECT_EQ(result.path(), empty.path());
}

TEST(NormalizeAndTrim, SecondRunChangesNothing) {
  const std::vector<float> mono = tone_after_lead_in(500, 0.001f, 20000, 0.3f);
  const SampleData once = normalize_and_trim(make_sample(mono, mono));
  // After the first run the opening frame is already the 0.944 peak, so nothing is left to trim
  // and the gain is about 1. The tolerance below absorbs rounding in that second gain.
  const SampleData twice = normalize_and_trim(once);
  ASSERT_EQ(twice.frame_count(), once.frame_count());
  for (std::size_t i = 0; i < once.frame_count(); ++i)
    ASSERT_NEAR(twice.left()[i], once.left()[i], 1e-6f) << i;
  EXPECT_EQ(twice.slices(), once.slices());
}

TEST(NormalizeAndTrim, AnalysisIsRedoneOnTheNewFrames) {
  // A 220 Hz tone that jumps up half a second after its lead-in, sliced into 16 beats.
  std::vector<float> mono = tone_after_lead_in(1000, 0.0f, 44100, 0.2f);
  // Index 23050 is the 1000-frame lead-in plus 22050 frames. The jump takes the peak from 0.2 to
  // 0.6 and gives the transient detection something to find.
  for (std::size_t i = 23050; i < mono.size(); ++i) mono[i] *= 3.0f;
  const SampleData beats = make_sample(mono, mono).with_slices(even_slices(0.0f, 1.0f, 16));
  const SampleData result = normalize_and_trim(beats);
  EXPECT_EQ(result.slices(), detect_transients(result.left(), result.right(), 44100.0f));
  // Guards against the even slices being carried over, since their positions refer to the frames
  // before trimming.
  EXPECT_NE(result.slices(), beats.slices());
  ASSERT_TRUE(result.pitch().has_value());
  EXPECT_EQ(result.pitch()->note_name, "A3");
}

}  // namespace
}  // namespace zelvo::sample
