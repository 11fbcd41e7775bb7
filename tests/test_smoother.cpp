/*
 * Checks the ramp that carries a value to a new target over a set time, alone and inside a float
 * parameter. set_target turns the milliseconds and the rate into a step count, next moves one
 * step, and the last step lands exactly on the target. A parameter's update_smoother starts a new
 * ramp only when the value has changed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "params/float_param.h"
#include "params/smoother.h"

namespace zelvo::params {
namespace {

TEST(Smoother, LinearRampReachesTheTargetInExactlyNSteps) {
  Smoother s({SmoothingStyle::Linear, 10.0f}, 0.0f);
  s.set_target(44100.0f, 4.41f);  // round(441) steps
  ASSERT_EQ(s.steps_left(), 441);
  EXPECT_FLOAT_EQ(s.next(), 0.01f);
  // With the call above, this makes 440 of the 441 steps and leaves one.
  for (int i = 1; i < 440; ++i) s.next();
  EXPECT_LT(s.current(), 4.41f);
  EXPECT_EQ(s.next(), 4.41f);  // exact after the last step
  EXPECT_EQ(s.next(), 4.41f);
  EXPECT_EQ(s.steps_left(), 0);
}

TEST(Smoother, LogarithmicRampGlidesEvenlyInPitch) {
  Smoother s({SmoothingStyle::Logarithmic, 15.0f}, 20000.0f);
  s.set_target(1000.0f, 20000.0f / 1024.0f);  // ten octaves down in 15 steps
  ASSERT_EQ(s.steps_left(), 15);
  float previous = s.current();
  for (int i = 0; i < 14; ++i) {
    const float value = s.next();
    // Even in pitch means equal ratios: each step divides the value by 1024^(1/15), about 1.587.
    EXPECT_NEAR(previous / value, std::pow(1024.0f, 1.0f / 15.0f), 1e-4f);
    previous = value;
  }
  EXPECT_EQ(s.next(), 20000.0f / 1024.0f);
}

TEST(Smoother, RetargetingStartsFromWhereTheValueIs) {
  Smoother s({SmoothingStyle::Linear, 1.0f}, 0.0f);
  s.set_target(4000.0f, 4.0f);  // 4 steps of 1
  s.next();
  s.next();
  s.set_target(4000.0f, 0.0f);  // from 2 back to 0 in 4 steps
  // The new step is (0 - 2) / 4 = -0.5, taken from 2.
  EXPECT_FLOAT_EQ(s.next(), 1.5f);
}

TEST(Smoother, ZeroStepsOrUnusableValuesJump) {
  Smoother linear({SmoothingStyle::Linear, 10.0f}, 1.0f);
  linear.set_target(40.0f, 3.0f);  // round(0.4) = 0 steps
  EXPECT_EQ(linear.current(), 3.0f);
  Smoother none({}, 1.0f);
  none.set_target(48000.0f, 2.0f);
  EXPECT_EQ(none.current(), 2.0f);
  Smoother log({SmoothingStyle::Logarithmic, 15.0f}, 0.0f);  // cannot multiply away from 0
  log.set_target(48000.0f, 100.0f);
  EXPECT_EQ(log.current(), 100.0f);
}

TEST(FloatParamSmoothing, StartsAtTheValueGlidesOnChangeAndJumpsOnRequest) {
  FloatParam p("g", "Gain", 0.0f, FloatRange{-24.0f, 12.0f}, {}, " dB",
               {SmoothingStyle::Linear, 15.0f});
  p.update_smoother(1000.0f);  // first update jumps to the current value
  EXPECT_EQ(p.smoother().current(), 0.0f);
  p.set_plain(-15.0f);
  p.update_smoother(1000.0f);
  // 15 ms at 1000 Hz is 15 steps, each of -1 dB.
  EXPECT_EQ(p.smoother().steps_left(), 15);
  EXPECT_EQ(p.smoother().next(), -1.0f);
  p.update_smoother(1000.0f);  // unchanged value keeps the ramp going
  EXPECT_EQ(p.smoother().steps_left(), 14);
  p.set_plain(6.0f);
  // Without this request the change to 6 would start another 15-step ramp.
  p.request_smoother_jump();
  p.update_smoother(1000.0f);
  EXPECT_EQ(p.smoother().current(), 6.0f);
  EXPECT_EQ(p.smoother().steps_left(), 0);
}

}  // namespace
}  // namespace zelvo::params
