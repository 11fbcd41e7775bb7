/*
 * Prepares the ramps that next() in the header walks through. set_target() fixes the step count
 * and the change per step, while reset() leaves no steps, so next() returns the value unchanged.
 */
#include "params/smoother.h"

#include <cmath>

namespace zelvo::params {

Smoother::Smoother(Smoothing smoothing, float initial)
    : smoothing_(smoothing), current_(initial), target_(initial) {}

void Smoother::reset(float value) {
  current_ = value;
  target_ = value;
  step_ = 0.0f;
  steps_left_ = 0;
}

void Smoother::set_target(float sample_rate, float target) {
  const float steps = std::round(sample_rate * smoothing_.milliseconds / 1000.0f);
  const bool logarithmic = smoothing_.style == SmoothingStyle::Logarithmic;
  // A logarithmic ramp needs both ends of one sign away from zero; anything else jumps.
  const bool can_ramp = smoothing_.style != SmoothingStyle::None && steps >= 1.0f && steps < 1e9f &&
                        std::isfinite(current_) && std::isfinite(target) &&
                        (!logarithmic || current_ * target > 0.0f);
  // The 1e9 bound keeps the cast to int in range, and a NaN step count fails the comparisons, so
  // it jumps too.
  if (!can_ramp) {
    reset(target);
    return;
  }
  target_ = target;
  steps_left_ = static_cast<int>(steps);
  // At 48000 Hz and 10 ms there are 480 steps: 0 to 1 adds 1/480 each time, 100 to 400 multiplies
  // by 4^(1/480).
  step_ = logarithmic ? std::pow(target / current_, 1.0f / steps) : (target - current_) / steps;
}

}  // namespace zelvo::params
