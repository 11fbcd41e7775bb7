/*
 * Checks how a sample is cut into slices, by detected onsets or by even division, and the labels
 * of the chop modes. Markers are fractions of the sample's length, the first being the start of
 * the sample or region. The detector tests place bursts at known frames and work out the expected
 * marker from the window each burst starts in. Markers are compared exactly, so the expected
 * values have to come from float arithmetic that rounds as the tested code does.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "sample/slicing.h"

namespace zelvo::sample {
namespace {

constexpr float kRate = 44100.0f;
constexpr std::size_t kWindow = 441;  // 10 ms at 44.1 kHz

struct Hit {
  std::size_t at;  // first frame
  float amplitude = 1.0f;
};

// Decaying 1 kHz bursts, the way a drum loop looks to a 10 ms RMS envelope.
std::vector<float> hits(std::size_t frames, const std::vector<Hit>& list) {
  std::vector<float> out(frames, 0.0f);
  for (const Hit& hit : list) {
    for (std::size_t i = hit.at; i < frames; ++i) {
      const double t = static_cast<double>(i - hit.at) / kRate;
      // Overlapping bursts add up. With a 15 ms decay a burst is down to e^-5.3, about 0.5 %,
      // after 80 ms, so a later one stands clear of it.
      out[i] += hit.amplitude * static_cast<float>(std::exp(-t / 0.015) *
                                                   std::sin(2.0 * std::numbers::pi * 1000.0 * t));
    }
  }
  return out;
}

SliceMarkers transients(const std::vector<float>& mono) {
  return detect_transients(mono, mono, kRate);
}

// The marker the detector gives for window j of a w-frame sample.
float window_marker(std::size_t j, std::size_t frames) {
  // The frame is worked out in integers and divided once in float; another order of operations
  // could round differently and break the exact comparisons.
  return static_cast<float>(j * kWindow) / static_cast<float>(frames);
}

TEST(DetectTransients, HitsEveryQuarterSecondGiveWindowAlignedMarkers) {
  const std::size_t frames = 2 * 44100;
  std::vector<Hit> list;
  // 11025 frames are exactly 25 windows of 441, so each burst starts on a window boundary.
  for (std::size_t at = 0; at < frames; at += 11025) list.push_back({at});
  // The hit at frame 0 is covered by the leading marker; the others start windows 25, 50, ...
  SliceMarkers expected{0.0f};
  // 88200 frames hold 200 windows, which puts the expected onsets at windows 25 to 175.
  for (std::size_t j = 25; j < 200; j += 25) expected.push_back(window_marker(j, frames));
  EXPECT_EQ(transients(hits(frames, list)), expected);
}

struct PairCase {
  const char* name;
  std::size_t gap_frames;
  float first_amplitude;
  std::vector<std::size_t> expected_windows;  // onset windows after the leading 0
};

// gtest finds this by argument-dependent lookup and prints a failing case in words instead of as
// raw bytes.
void PrintTo(const PairCase& c, std::ostream* os) {
  *os << c.name << ": a gap of " << c.gap_frames << " frames";
}

class DetectTransientsPairs : public testing::TestWithParam<PairCase> {};

// A second hit 8 windows after the first adds no marker, while one 9 windows after it does, at
// window 50 + 9 = 59. A quiet first hit counts at 25 % of the second's amplitude but not at 20 %,
// and then only window 100 is marked.
TEST_P(DetectTransientsPairs, OnsetNeedsLevelRiseAndGap) {
  const PairCase& c = GetParam();
  const std::size_t frames = 2 * 44100;
  const std::size_t first = 22050;  // window 50
  const SliceMarkers markers =
      transients(hits(frames, {{first, c.first_amplitude}, {first + c.gap_frames, 1.0f}}));
  SliceMarkers expected{0.0f};
  for (const std::size_t j : c.expected_windows) expected.push_back(window_marker(j, frames));
  EXPECT_EQ(markers, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DetectTransientsPairs,
    testing::Values(PairCase{"gap50ms", 5 * kWindow, 1.0f, {50}},
                    PairCase{"gap80ms", 8 * kWindow, 1.0f, {50}},
                    PairCase{"gap90ms", 9 * kWindow, 1.0f, {50, 59}},
                    PairCase{"gap500ms", 50 * kWindow, 1.0f, {50, 100}},
                    // Level threshold 22 % of the loudest window.
                    PairCase{"firstAt20Percent", 50 * kWindow, 0.2f, {100}},
                    PairCase{"firstAt25Percent", 50 * kWindow, 0.25f, {50, 100}}),
    [](const testing::TestParamInfo<PairCase>& tested) { return std::string(tested.param.name); });

TEST(DetectTransients, StopsAtSixteenMarkers) {
  const std::size_t frames = 3 * 44100;
  std::vector<Hit> list;
  // The leading marker takes one of the sixteen places, so fifteen of these onsets fit, the last
  // of them at window 150.
  for (std::size_t j = 10; j <= 200; j += 10) list.push_back({j * kWindow});  // 20 onsets
  const SliceMarkers markers = transients(hits(frames, list));
  ASSERT_EQ(markers.size(), 16u);
  EXPECT_EQ(markers.back(), window_marker(150, frames));
}

TEST(DetectTransients, MaterialWithoutOnsetsGivesOnlyTheStart) {
  const std::size_t frames = 44100;
  std::vector<float> crescendo(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    crescendo[i] = static_cast<float>(i) / static_cast<float>(frames) *
                   static_cast<float>(
                       std::sin(2.0 * std::numbers::pi * 220.0 * static_cast<double>(i) / kRate));
  }
  const std::vector<float> silence(frames, 0.0f);
  const std::vector<float> nan(frames, std::numeric_limits<float>::quiet_NaN());
  const SliceMarkers start{0.0f};
  EXPECT_EQ(transients(crescendo), start);  // loud at the end, but never a 18 % rise
  EXPECT_EQ(transients(silence), start);
  EXPECT_EQ(transients(nan), start);
  EXPECT_EQ(transients(hits(frames, {{100}})), start);  // inside the first window
}

TEST(DetectTransients, ShortSamplesOrUnusableRatesGiveOnlyTheStart) {
  const SliceMarkers start{0.0f};
  // 512 frames do hold one whole window of 441, yet they still give no onset.
  for (const std::size_t frames : {0u, 511u, 512u}) {
    EXPECT_EQ(transients(hits(frames, {{frames / 2}})), start) << frames << " frames";
  }
  // At 44100 Hz the hit at 22050 would earn a second marker, so a lone start below is due to the
  // rate.
  const std::vector<float> loop = hits(44100, {{0}, {22050}});
  EXPECT_EQ(detect_transients(loop, loop, std::numeric_limits<float>::quiet_NaN()), start);
  EXPECT_EQ(detect_transients(loop, loop, std::numeric_limits<float>::infinity()), start);
  EXPECT_EQ(detect_transients(loop, loop, 1e12f), start);  // a window longer than the sample
}

TEST(DetectTransients, AnalysesTheShorterChannelsMix) {
  const std::vector<float> left = hits(44100, {{22050}});
  std::vector<float> right = left;
  // The hit lies at 22050 of the 30000 shared frames, 0.735; measured against the longer left
  // channel it would be 0.5.
  right.resize(30000);
  const SliceMarkers markers = detect_transients(left, right, kRate);
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(markers[1], 22050.0f / 30000.0f);
}

struct EvenCase {
  const char* name;
  float start;
  float end;
  std::size_t count;
  SliceMarkers expected;
};

void PrintTo(const EvenCase& c, std::ostream* os) {
  *os << c.name << ": " << c.count << " slices over " << c.start << ".." << c.end;
}

// Region8 steps by 0.5 / 8 = 0.0625. A count of 0 gives one marker and 40 gives sixteen; bounds
// are held to 0 to 1 and the start to at most 0.99. An end before the start moves to 0.01 past it,
// so 0.5 to 0.2 is cut as 0.5 to 0.51, with its second marker near 0.505. NaN bounds give the
// whole sample.
class EvenSlices : public testing::TestWithParam<EvenCase> {};

TEST_P(EvenSlices, DividesTheRegionEvenly) {
  const EvenCase& c = GetParam();
  EXPECT_EQ(even_slices(c.start, c.end, c.count), c.expected);
}

SliceMarkers sixteenths() {
  SliceMarkers m;
  // Sixteenths are exact in a binary float, so these can be compared for equality.
  for (int i = 0; i < 16; ++i) m.push_back(static_cast<float>(i) / 16.0f);
  return m;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EvenSlices,
    testing::Values(
        EvenCase{"beat16", 0.0f, 1.0f, 16, sixteenths()},
        EvenCase{"region8",
                 0.25f,
                 0.75f,
                 8,
                 {0.25f, 0.3125f, 0.375f, 0.4375f, 0.5f, 0.5625f, 0.625f, 0.6875f}},
        EvenCase{"countZero", 0.1f, 0.5f, 0, {0.1f}},
        EvenCase{"countCapped", 0.0f, 1.0f, 40, sixteenths()},
        EvenCase{"boundsClamped", -0.5f, 2.0f, 2, {0.0f, 0.5f}},
        EvenCase{"startCapped", 0.995f, 1.0f, 1, {0.99f}},
        EvenCase{"endBeforeStart", 0.5f, 0.2f, 2, {0.5f, 0.5f + 0.5f * ((0.5f + 0.01f) - 0.5f)}},
        EvenCase{"nanBounds",
                 std::numeric_limits<float>::quiet_NaN(),
                 std::numeric_limits<float>::quiet_NaN(),
                 2,
                 {0.0f, 0.5f}}),
    [](const testing::TestParamInfo<EvenCase>& tested) { return std::string(tested.param.name); });

TEST(ChopMode, Labels) {
  struct Case {
    ChopMode mode;
    const char* label;
  };
  for (const Case& c :
       {Case{ChopMode::Transient, "CHOP: TRANSIENT"}, Case{ChopMode::Beat16, "CHOP: BEAT (16)"},
        Case{ChopMode::Region8, "CHOP: REGION (8)"}, Case{ChopMode::Manual, "CHOP: MANUAL"}}) {
    // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
    EXPECT_STREQ(chop_mode_label(c.mode), c.label);
  }
}

}  // namespace
}  // namespace zelvo::sample
