#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <initializer_list>
#include <numbers>
#include <span>
#include <vector>

#include "sample/builtin_sample.h"
#include "sample/pitch.h"
#include "sample/slicing.h"

namespace zelvo::sample {
namespace {

// The stab's five tone pairs, as heard: a detuned sawtooth over a sine an
// octave below the chord note, each pair leaning to one side.
struct TonePair {
  const char* note;
  double saw_hz;
  double sine_hz;
  bool leans_left;
};
constexpr TonePair kChord[] = {{"C", 130.156, 65.405, true},
                               {"G", 195.51, 98.0, false},
                               {"A#", 233.08, 116.54, true},
                               {"D", 294.394, 146.83, false},
                               {"D#", 312.686, 155.565, true}};
constexpr double kLean = 1.0 / 0.85;  // the leaning side's amplitude over the other's
// A sawtooth's fundamental is 2 / pi of its swing; the pairs mix 0.45 of it with 0.25 of sine.
constexpr double kSawOverSine = 0.45 * 2.0 / std::numbers::pi / 0.25;

std::vector<double> channel_sum(const SampleData& s) {
  std::vector<double> sum(s.frame_count());
  for (std::size_t n = 0; n < sum.size(); ++n) sum[n] = double(s.left()[n]) + s.right()[n];
  return sum;
}

// |X(f)| of x over the decay (from 50 ms on), under a Hann window.
double magnitude(std::span<const float> x, double f) {
  constexpr std::size_t kFirst = 2205;
  const std::size_t n = x.size() - kFirst;
  std::complex<double> sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(n));
    sum += w * double(x[kFirst + i]) *
           std::polar(1.0, -2.0 * std::numbers::pi * f * double(kFirst + i) / 44100.0);
  }
  return std::abs(sum);
}

// The spectral peak within 2 Hz of `near` (golden-section search).
double peak_near(std::span<const float> x, double near) {
  const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
  double lo = near - 2.0;
  double hi = near + 2.0;
  while (hi - lo > 1e-3) {
    const double a = hi - ratio * (hi - lo);
    const double b = lo + ratio * (hi - lo);
    if (magnitude(x, a) < magnitude(x, b)) {
      lo = a;
    } else {
      hi = b;
    }
  }
  return 0.5 * (lo + hi);
}

class BuiltinSample : public testing::Test {
 protected:
  // Synthesized once for the suite.
  static const SampleData& stab() {
    static const SampleData sample = make_builtin_sample();
    return sample;
  }
  const SampleData* sample_ = &stab();
};

TEST_F(BuiltinSample, IdentityAndLength) {
  EXPECT_EQ(sample_->name(), "Built-in Amiga Stab (C3)");
  EXPECT_FALSE(sample_->path().has_value());
  EXPECT_EQ(sample_->sample_rate(), 44100.0f);
  EXPECT_EQ(sample_->frame_count(), 37485u);
  EXPECT_EQ(sample_->right().size(), 37485u);
}

TEST_F(BuiltinSample, StartsAtSilenceAndStaysInRange) {
  EXPECT_EQ(sample_->left()[0], 0.0f);
  EXPECT_EQ(sample_->right()[0], 0.0f);
  for (std::size_t n = 0; n < sample_->frame_count(); ++n) {
    ASSERT_LE(std::fabs(sample_->left()[n]), 1.0f) << n;
    ASSERT_LE(std::fabs(sample_->right()[n]), 1.0f) << n;
  }
}

TEST_F(BuiltinSample, EachPairSoundsItsPitchesLeaningToItsSide) {
  const std::span<const float> left(sample_->left());
  const std::span<const float> right(sample_->right());
  for (const TonePair& pair : kChord) {
    const double saw = peak_near(left, pair.saw_hz);
    const double sine = peak_near(left, pair.sine_hz);
    EXPECT_NEAR(saw, pair.saw_hz, 0.01) << pair.note;
    EXPECT_NEAR(sine, pair.sine_hz, 0.01) << pair.note;
    for (const double f : {saw, sine}) {
      EXPECT_NEAR(magnitude(left, f) / magnitude(right, f), pair.leans_left ? kLean : 1.0 / kLean,
                  0.002)
          << pair.note << " " << f;
    }
    EXPECT_NEAR(magnitude(left, saw) / magnitude(left, sine), kSawOverSine, 0.005) << pair.note;
  }
}

TEST_F(BuiltinSample, EnvelopePeaksAfterSixteenMillisecondsThenDecays) {
  // Every sawtooth wrap steps left + right down by 2 x 0.45 x (1 + 0.85) x 0.28
  // of the envelope, so the steps trace it. A step stands out from the slopes
  // around it; those are taken off.
  const std::vector<double> sum = channel_sum(*sample_);
  std::vector<double> times, steps;
  for (std::size_t n = 2; n + 1 < sum.size(); ++n) {
    const double before = sum[n - 1] - sum[n - 2];
    const double at = sum[n] - sum[n - 1];
    const double after = sum[n + 1] - sum[n];
    if (at < 0.0 && -at > 5.0 * std::max(std::fabs(before), std::fabs(after))) {
      times.push_back(double(n) / 44100.0);
      steps.push_back(0.5 * (before + after) - at);
    }
  }
  ASSERT_GT(steps.size(), 500u);

  // The decay, fitted from 0.1 s on as log(step) = log(full step) - rate t, once
  // more without the wraps of two sawtooths in one sample.
  const double full_step = 2.0 * 0.45 * 1.85 * 0.28;
  double rate = 0.0;
  double intercept = 0.0;
  for (int pass = 0; pass < 2; ++pass) {
    double st = 0, sy = 0, stt = 0, sty = 0, count = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const double y = std::log(steps[i]);
      if (times[i] < 0.1 || (pass == 1 && std::fabs(y - (intercept - rate * times[i])) > 0.2)) {
        continue;
      }
      st += times[i], sy += y, stt += times[i] * times[i], sty += times[i] * y, count += 1;
    }
    rate = -(count * sty - st * sy) / (count * stt - st * st);
    intercept = (sy + rate * st) / count;
  }
  EXPECT_NEAR(rate, 4.2, 0.005) << "per second";
  EXPECT_NEAR(std::exp(intercept), full_step, full_step * 0.001);

  // The rise: the share r of the decay a step reaches is 1 - e^(-rate t), a
  // time constant of 4 ms. The peak: the largest single step of the first 0.1 s.
  std::vector<double> rise_rates;
  double peak_time = 0.0;
  double peak = 0.0;
  for (std::size_t i = 0; i < steps.size() && times[i] < 0.1; ++i) {
    const double r = steps[i] / (std::exp(intercept) * std::exp(-rate * times[i]));
    if (r > 1.5) continue;  // two wraps in one sample
    if (times[i] < 0.02) rise_rates.push_back(-std::log(1.0 - r) / times[i]);
    if (steps[i] > peak) peak = steps[i], peak_time = times[i];
  }
  ASSERT_GT(rise_rates.size(), 10u);
  std::nth_element(rise_rates.begin(), rise_rates.begin() + rise_rates.size() / 2,
                   rise_rates.end());
  EXPECT_NEAR(rise_rates[rise_rates.size() / 2], 250.0, 2.5) << "per second";
  EXPECT_NEAR(peak_time, 0.0164, 0.001);
}

TEST_F(BuiltinSample, AnalysisOfTheStab) {
  // What the instrument shows for its own sound: one slice, and the autocorrelation's
  // pick among the chord's short lags (44100 / 36 Hz).
  EXPECT_EQ(sample_->slices(), SliceMarkers{0.0f});
  ASSERT_TRUE(sample_->pitch().has_value());
  EXPECT_EQ(sample_->pitch()->note_name, "D#6");
  EXPECT_FLOAT_EQ(sample_->pitch()->frequency, 1225.0f);
}

}  // namespace
}  // namespace zelvo::sample
