/*
 * Pins down the level meter and the waveform's peaks with worked numbers. For the meter, a level
 * becomes a count of lit segments, and each segment gets a colour and a rectangle. For the peaks,
 * 256 bins cover a window given as two fractions of a sample, and they come from its overview or
 * from its frames, depending on how much of the sample the window takes in.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "editor/level_meter.h"
#include "editor/peak_window.h"

namespace zelvo::editor {

using namespace zelvo::sample;

namespace {

// The counts fit 28 segments of 2.25 dB from -60 to +3 dB: 0.5 is -6.02 dB, 53.98 / 2.25 = 23.99,
// so 24 light up. NaN and negative levels light none, infinity all.
TEST(LevelMeter, LightsSegmentsByDecibels) {
  struct Case {
    float level;
    int lit;
  };
  const Case cases[] = {
      {0.0f, 0},   {0.001f, 0},
      {0.002f, 3}, {0.5f, 24},
      {1.0f, 27},  {std::pow(10.0f, 3.0f / 20.0f), 28},
      {4.0f, 28},  {std::numeric_limits<float>::quiet_NaN(), 0},
      {-1.0f, 0},  {std::numeric_limits<float>::infinity(), 28},
  };
  for (const Case& c : cases) EXPECT_EQ(lit_meter_segments(c.level), c.lit) << c.level;
}

TEST(LevelMeter, SegmentsAreGreenThenAmberThenRedAndStackFromTheBottom) {
  EXPECT_EQ(meter_segment_colour(0, true).g, palette::signal.g);
  EXPECT_EQ(meter_segment_colour(20, true).g, palette::signal.g);
  EXPECT_EQ(meter_segment_colour(21, true).g, palette::accent.g);
  EXPECT_EQ(meter_segment_colour(25, true).g, palette::accent.g);
  EXPECT_EQ(meter_segment_colour(26, true).g, palette::alert.g);
  EXPECT_EQ(meter_segment_colour(27, false).g, palette::button_fill.g);

  const Rect meter{822.0f, 192.0f, 840.0f, 341.0f};  // 18 x 149
  // Two points stay free above and below, so the pitch is 145 / 28 = 5.18, of which 1.5 is the gap
  // to the next segment.
  const float pitch = (149.0f - 4.0f) / 28.0f;
  const Rect bottom_left = meter_segment(meter, 0, 0);
  EXPECT_FLOAT_EQ(bottom_left.x0, 823.5f);
  EXPECT_FLOAT_EQ(bottom_left.width(), 7.0f);
  EXPECT_FLOAT_EQ(bottom_left.y1, 339.0f);
  EXPECT_NEAR(bottom_left.height(), pitch - 1.5f, 1e-4);
  const Rect top_right = meter_segment(meter, 1, 27);
  EXPECT_FLOAT_EQ(top_right.x0, 823.5f + 7.0f + 1.0f);
  EXPECT_FLOAT_EQ(top_right.y1, 339.0f - 27.0f * pitch);
}

SampleData stereo(std::vector<float> left, std::vector<float> right) {
  return SampleData("test", std::nullopt, 44100.0f, std::move(left), std::move(right));
}

TEST(PeakWindow, TheWholeSampleUsesTheOverviewAndAWindowReadsTheFrames) {
  std::vector<float> left(25600, 0.0f);
  std::vector<float> right(25600, 0.0f);
  left[12800] = 0.5f;  // in bin 128 of the whole sample
  right[12900] = -0.75f;
  const SampleData sample = stereo(left, right);
  EXPECT_EQ(peak_window(sample, 0.0f, 1.0f), sample.overview());
  EXPECT_EQ(peak_window(sample, 0.001f, 0.999f), sample.overview());

  // The second half: 12800 frames over 256 bins of 50, every frame read.
  const PeakBins half = peak_window(sample, 0.5f, 1.0f);
  EXPECT_EQ(half[0], 0.5f);
  EXPECT_EQ(half[2], 0.75f);
  EXPECT_EQ(half[1], 0.0f);
  EXPECT_EQ(half[255], 0.0f);
}

TEST(PeakWindow, WideBinsReadAStrideAndIgnoreNaN) {
  // The first half of 2 x 256 x 640 frames: bins of 640 frames, every 10th read.
  std::vector<float> left(2 * 256 * 640, 0.0f);
  std::vector<float> right(left.size(), 0.0f);
  left[40] = 0.9f;  // bin 0, on the stride
  left[45] = 1.0f;  // bin 0, between two reads
  // Frame 60 is on the stride, so the NaN really is read and must not spoil the 0.9 of bin 0.
  right[60] = std::numeric_limits<float>::quiet_NaN();
  right[650] = 3.0f;  // bin 1, limited to 1
  left[1285] = 0.8f;  // bin 2, between two reads
  const PeakBins bins = peak_window(stereo(std::move(left), std::move(right)), 0.0f, 0.5f);
  EXPECT_EQ(bins[0], 0.9f);
  EXPECT_EQ(bins[1], 1.0f);
  EXPECT_EQ(bins[2], 0.0f);
}

TEST(PeakWindow, DegenerateWindowsStayInsideTheSample) {
  EXPECT_EQ(peak_window(stereo({}, {}), 0.2f, 0.4f), PeakBins{});
  // A window narrower than a frame reads the one frame there, in every bin.
  const SampleData tiny = stereo({0.1f, 0.2f, 0.3f, 0.4f}, {0.0f, 0.0f, 0.0f, 0.0f});
  // 0.9995 of 4 frames is 3.998, which is inside frame 3.
  const PeakBins at_end = peak_window(tiny, 0.9995f, 0.9996f);
  EXPECT_FLOAT_EQ(at_end[0], 0.4f);
  EXPECT_FLOAT_EQ(at_end[255], 0.4f);
  const PeakBins middle = peak_window(tiny, 0.5f, 0.5f);
  EXPECT_FLOAT_EQ(middle[0], 0.3f);
  EXPECT_FLOAT_EQ(middle[255], 0.3f);
}

}  // namespace
}  // namespace zelvo::editor
