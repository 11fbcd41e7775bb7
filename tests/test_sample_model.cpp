#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "sample/pitch.h"
#include "sample/sample_data.h"
#include "sample/slicing.h"
#include "sample/upsample.h"

namespace zelvo::sample {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::vector<float> cosine(double hz, double rate, std::size_t frames, float amplitude) {
  std::vector<float> out(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    out[i] = amplitude * static_cast<float>(
                             std::cos(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
  }
  return out;
}

SampleData make(std::vector<float> left, std::vector<float> right, float rate = 44100.0f) {
  return SampleData("take.wav", std::string("/audio/take.wav"), rate, std::move(left),
                    std::move(right));
}

// 1000 / 256 rounds down to 3 frames per bin, so the 256 bins cover 768 frames and the last 232 go
// unseen.
TEST(SampleOverview, ThousandFramesUseThreePerBinAndLeaveTheTailOut) {
  std::vector<float> left(1000);
  std::vector<float> right(1000);
  for (std::size_t i = 0; i < 1000; ++i) {
    left[i] = static_cast<float>(i) / 1000.0f;  // rises, so each bin holds its last frame
    right[i] = -0.5f * left[i];
  }
  const SampleData sample = make(left, right);
  for (std::size_t b = 0; b < kOverviewBins; ++b) {
    // Bin b covers frames 3b to 3b+2: bin 0 shows frame 2 (0.002) and bin 255 shows frame 767
    // (0.767). The right channel is half as loud and never sets the peak.
    ASSERT_EQ(sample.overview()[b], left[3 * b + 2]) << "bin " << b;
  }
  EXPECT_EQ(sample.overview()[255], 0.767f);  // frames 768..999, though louder, are not shown
}

TEST(SampleOverview, ShortSampleFillsOneBinPerFrame) {
  std::vector<float> left(100);
  std::vector<float> right(100, 0.0f);
  for (std::size_t i = 0; i < 100; ++i) {
    left[i] = static_cast<float>(i) / 200.0f;
    if (i % 10 == 0) right[i] = -0.9f;  // the louder channel wins, whatever its sign
  }
  const SampleData sample = make(left, right);
  for (std::size_t b = 0; b < 100; ++b)
    EXPECT_EQ(sample.overview()[b], b % 10 == 0 ? 0.9f : left[b]) << b;
  for (std::size_t b = 100; b < kOverviewBins; ++b) EXPECT_EQ(sample.overview()[b], 0.0f) << b;
}

TEST(SampleOverview, CapsPeaksAndIgnoresNaN) {
  // 512 frames: two frames per bin.
  std::vector<float> left(512, 0.0f);
  std::vector<float> right(512, 0.0f);
  left[0] = 2.5f;
  right[1] = -3.0f;  // bin 0: capped
  left[2] = kNaN;
  right[3] = 0.5f;                                 // bin 1: the number beside the NaN
  left[4] = left[5] = right[4] = right[5] = kNaN;  // bin 2: nothing but NaN
  left[7] = -kInf;                                 // bin 3: capped
  const SampleData sample = make(left, right);
  EXPECT_EQ(sample.overview()[0], 1.0f);
  EXPECT_EQ(sample.overview()[1], 0.5f);
  EXPECT_EQ(sample.overview()[2], 0.0f);
  EXPECT_EQ(sample.overview()[3], 1.0f);
}

TEST(SampleOverview, EmptySampleHasEmptyBins) {
  const SampleData sample = make({}, {});
  EXPECT_EQ(sample.frame_count(), 0u);
  EXPECT_EQ(sample.overview(), (std::array<float, kOverviewBins>{}));
  // Even without frames the marker list holds the leading 0.
  EXPECT_EQ(sample.slices(), SliceMarkers{0.0f});
  EXPECT_FALSE(sample.pitch().has_value());
}

TEST(SampleData, StoresAtLeast8000HzButAnalysesAtTheGivenRate) {
  struct Case {
    float given;
    float stored;
  };
  // NaN and negative rates end up at the 8000 Hz floor too, while a rate at or above it is kept as
  // given.
  for (const Case& c : {Case{4000.0f, 8000.0f}, Case{8000.0f, 8000.0f}, Case{44100.0f, 44100.0f},
                        Case{kNaN, 8000.0f}, Case{-44100.0f, 8000.0f}}) {
    EXPECT_EQ(make({0.0f}, {0.0f}, c.given).sample_rate(), c.stored) << c.given;
  }

  // A 64-frame burst at frame 640 is an onset in 64-frame windows (4000 Hz), not in
  // 80-frame ones (8000 Hz), where it falls before the 90 ms gap has passed.
  std::vector<float> burst(4000, 0.0f);
  for (std::size_t i = 640; i < 704; ++i) burst[i] = i % 2 == 0 ? 0.8f : -0.8f;
  const SampleData sliced = make(burst, burst, 4000.0f);
  // The divisor is the burst's 4000 frames and not the rate, as markers are fractions of the
  // sample's length. Frame 640 opens window 10 of 64 frames but window 8 of 80 frames, one short
  // of the nine 10 ms windows that make up 90 ms.
  EXPECT_EQ(sliced.slices(), (SliceMarkers{0.0f, 640.0f / 4000.0f}));
  EXPECT_EQ(detect_transients(burst, burst, 8000.0f), SliceMarkers{0.0f});

  // A tone the detector finds at 8000 Hz is not looked at when given 4000 Hz.
  const std::vector<float> tone = cosine(400.0, 8000.0, 4096, 0.8f);
  // Proves the tone can be detected at all, so the missing pitch below is due to the given rate,
  // which was not raised to 8000 for the analysis.
  ASSERT_TRUE(detect_pitch(tone, tone, 8000.0f).has_value());
  EXPECT_FALSE(make(tone, tone, 4000.0f).pitch().has_value());
}

TEST(SampleData, ConstructionRunsBothAnalysers) {
  std::vector<float> left = cosine(440.0, 44100.0, 44100, 0.3f);
  // Left jumps from 0.3 to 0.9 halfway through, which gives the detector one onset besides the
  // leading marker.
  for (std::size_t i = 22050; i < left.size(); ++i) left[i] *= 3.0f;
  const std::vector<float> right = cosine(440.0, 44100.0, 44100, 0.2f);
  const SampleData sample = make(left, right);
  EXPECT_EQ(sample.slices(), detect_transients(left, right, 44100.0f));
  EXPECT_EQ(sample.slices().size(), 2u);
  ASSERT_TRUE(sample.pitch().has_value());
  EXPECT_EQ(sample.pitch()->note_name, "A4");
  EXPECT_EQ(sample.name(), "take.wav");
  EXPECT_EQ(sample.path(), std::optional<std::string>("/audio/take.wav"));
}

TEST(SampleData, UnequalChannelsAreCutToTheShorter) {
  std::vector<float> left(1500, 0.25f);
  left[1200] = 0.9f;  // beyond the right channel's end: dropped
  const std::vector<float> right(1000, -0.5f);
  const SampleData sample = make(left, right);
  EXPECT_EQ(sample.frame_count(), 1000u);
  EXPECT_EQ(sample.right().size(), 1000u);
  EXPECT_EQ(sample.left(), std::vector<float>(1000, 0.25f));
  // Right's 0.5 beats left's 0.25. At 1500 frames the bins would hold 5 frames each and reach
  // frame 1279, so the 0.9 at frame 1200 would show if the peaks were taken before the cut.
  EXPECT_EQ(*std::max_element(sample.overview().begin(), sample.overview().end()), 0.5f);
}

TEST(SampleData, WithSlicesKeepsEverythingElseAndSharesTheFrames) {
  const SampleData original =
      make(cosine(440.0, 44100.0, 20000, 0.5f), cosine(440.0, 44100.0, 20000, 0.4f), 48000.0f);
  ASSERT_TRUE(original.pitch().has_value());
  const SliceMarkers markers{0.0f, 0.3f, 0.6f};
  const SampleData copy = original.with_slices(markers);

  EXPECT_EQ(copy.slices(), markers);
  EXPECT_EQ(copy.name(), original.name());
  EXPECT_EQ(copy.path(), original.path());
  EXPECT_EQ(copy.sample_rate(), original.sample_rate());
  EXPECT_EQ(copy.overview(), original.overview());
  ASSERT_TRUE(copy.pitch().has_value());
  EXPECT_EQ(copy.pitch()->note_name, original.pitch()->note_name);
  EXPECT_EQ(copy.pitch()->frequency, original.pitch()->frequency);
  EXPECT_EQ(copy.pitch()->cents, original.pitch()->cents);
  EXPECT_EQ(copy.pitch()->tune_to_c, original.pitch()->tune_to_c);
  EXPECT_EQ(copy.shared_left(), original.shared_left());
  EXPECT_EQ(copy.shared_right(), original.shared_right());
  EXPECT_NE(original.slices(), markers);  // the source is not changed

  // Even an empty list is kept as given.
  EXPECT_TRUE(original.with_slices({}).slices().empty());
}

// The copy playback reads: frames side by side and the last one once more, over
// lengths around the pieces it is built in.
TEST(SampleData, StereoFramesInterleaveBothChannelsAndRepeatTheLastFrame) {
  for (const std::size_t frames :
       {std::size_t{0}, std::size_t{1}, std::size_t{1024}, std::size_t{1025}, std::size_t{3000}}) {
    std::vector<float> left(frames), right(frames);
    for (std::size_t i = 0; i < frames; ++i) {
      left[i] = static_cast<float>(i);
      right[i] = -static_cast<float>(i) - 0.5f;
    }
    const SampleData sample("s", std::nullopt, 44100.0f, left, right);
    const std::vector<float>& stereo = sample.stereo_frames();
    ASSERT_EQ(stereo.size(), frames == 0 ? 0 : 2 * (frames + 1)) << frames << " frames";
    for (std::size_t i = 0; i < frames + (frames > 0 ? 1 : 0); ++i) {
      const std::size_t from = std::min(i, frames - 1);
      ASSERT_EQ(stereo[2 * i], left[from]) << frames << " frames, frame " << i;
      ASSERT_EQ(stereo[2 * i + 1], right[from]) << frames << " frames, frame " << i;
    }
  }
}

TEST(Upsampling, RaisesRatesBelow8000HzByTheSmallestWholeFactor) {
  struct Case {
    float rate;
    std::uint32_t factor;
  };
  for (const Case c : {Case{1.0f, 8000}, Case{1000.0f, 8}, Case{3000.0f, 3}, Case{4000.0f, 2},
                       Case{7999.0f, 2}, Case{8000.0f, 1}, Case{44100.0f, 1}, Case{0.0f, 1},
                       Case{-4000.0f, 1}, Case{kNaN, 1}, Case{kInf, 1}}) {
    EXPECT_EQ(upsampling_factor(c.rate), c.factor) << c.rate;
  }
}

// The amplitude of the `hz` component of `x` (at `rate`), by projection.
double amplitude_at(const std::vector<float>& x, double hz, double rate) {
  double re = 0.0;
  double im = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double phase = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate;
    re += x[i] * std::cos(phase);
    im += x[i] * std::sin(phase);
  }
  return 2.0 * std::hypot(re, im) / static_cast<double>(x.size());
}

TEST(Upsampling, KeepsTheToneAndStopsItsImage) {
  // 1200 Hz at 4000 Hz, doubled: the tone stays at 1200 Hz, and its image at
  // 2800 Hz (what a naive interpolation leaves behind) is gone.
  const std::vector<float> tone = cosine(1200.0, 4000.0, 4000, 0.5f);
  const std::vector<float> doubled = upsample(tone, 2);
  ASSERT_EQ(doubled.size(), 8000u);
  // A whole number of cycles away from the edges, where the sample starts from silence.
  const std::vector<float> middle(doubled.begin() + 2000, doubled.begin() + 6000);
  EXPECT_NEAR(amplitude_at(middle, 1200.0, 8000.0), 0.5, 0.005);
  EXPECT_LT(amplitude_at(middle, 2800.0, 8000.0), 0.5e-3);
  // The source frames themselves come through.
  for (std::size_t i = 1000; i < 3000; i += 97) EXPECT_NEAR(doubled[2 * i], tone[i], 0.005f) << i;
  EXPECT_EQ(upsample(tone, 1), tone);
  EXPECT_TRUE(upsample({}, 8).empty());
}

}  // namespace
}  // namespace zelvo::sample
