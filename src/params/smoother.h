#pragma once

namespace zelvo::params {

enum class SmoothingStyle { None, Linear, Logarithmic };

struct Smoothing {
  SmoothingStyle style = SmoothingStyle::None;
  float milliseconds = 0.0f;
};

// Moves a value to a new target in a fixed number of steps, one per read.
// Linear steps add a constant; logarithmic steps multiply by a constant, so a
// frequency glides evenly in pitch. Owned by one thread (the audio thread).
class Smoother {
 public:
  explicit Smoother(Smoothing smoothing = {}, float initial = 0.0f);

  // Jumps to `value` at once, with no steps left.
  void reset(float value);

  // Starts a ramp from where the value is now to `target`, over
  // round(sample_rate * milliseconds / 1000) steps.
  void set_target(float sample_rate, float target);

  // Advances one step and returns the new value. Inline: the audio thread calls it
  // for every sample of every smoothed parameter.
  float next() {
    if (steps_left_ == 0) return current_;
    if (--steps_left_ == 0) {
      current_ = target_;
    } else if (smoothing_.style == SmoothingStyle::Logarithmic) {
      current_ *= step_;
    } else {
      current_ += step_;
    }
    return current_;
  }

  float current() const { return current_; }
  float target() const { return target_; }
  int steps_left() const { return steps_left_; }
  const Smoothing& smoothing() const { return smoothing_; }

 private:
  Smoothing smoothing_;
  float current_;
  float target_;
  float step_ = 0.0f;  // added (linear) or multiplied (logarithmic) per step
  int steps_left_ = 0;
};

}  // namespace zelvo::params
