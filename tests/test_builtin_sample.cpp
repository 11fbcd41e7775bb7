#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>

#include "sample/builtin_sample.h"
#include "sample/pitch.h"
#include "sample/slicing.h"

namespace zelvo {
namespace {

// The stab written out independently in double: catches a wrong constant, weight or pan.
void expected_frame(std::size_t n, double& left, double& right) {
  struct Pair {
    double saw_hz;
    double omega;
    double left_weight;
    double right_weight;
  };
  const Pair pairs[] = {{130.81 * 0.995, 410.95175, 1.0, 0.85},
                        {196.0 * 0.9975, 615.7522, 0.85, 1.0},
                        {233.08, 732.24243, 1.0, 0.85},
                        {293.66 * 1.0025, 922.5601, 0.85, 1.0},
                        {311.13 * 1.005, 977.4438, 1.0, 0.85}};
  const double t = static_cast<double>(n) / 44100.0;
  const double envelope = std::exp(-4.2 * t) * (1.0 - std::exp(-250.0 * t));
  left = 0.0;
  right = 0.0;
  for (const Pair& p : pairs) {
    const double tone = 0.45 * (2.0 * std::fmod(t * p.saw_hz, 1.0) - 1.0) + 0.25 * std::sin(p.omega * t);
    left += p.left_weight * tone;
    right += p.right_weight * tone;
  }
  left *= 0.28 * envelope;
  right *= 0.28 * envelope;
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

TEST_F(BuiltinSample, FollowsTheChordFormula) {
  double worst = 0.0;
  for (std::size_t n = 0; n < sample_->frame_count(); n += 37) {
    double left = 0.0;
    double right = 0.0;
    expected_frame(n, left, right);
    // The sawtooth jumps where its phase wraps; single precision may wrap a frame apart.
    const double t = static_cast<double>(n) / 44100.0;
    bool near_wrap = false;
    for (const double f : {130.81 * 0.995, 196.0 * 0.9975, 233.08, 293.66 * 1.0025, 311.13 * 1.005}) {
      const double phase = std::fmod(t * f, 1.0);
      near_wrap = near_wrap || phase < 1e-3 || phase > 1.0 - 1e-3;
    }
    if (near_wrap) continue;
    worst = std::max({worst, std::fabs(sample_->left()[n] - left), std::fabs(sample_->right()[n] - right)});
  }
  EXPECT_LT(worst, 2e-4);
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
}  // namespace zelvo
