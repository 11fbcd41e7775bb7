#pragma once

#include <atomic>

#include "params/param.h"
#include "params/param_text.h"
#include "params/smoother.h"

namespace zelvo::params {

// min..max, linear when skew is 1; a skew below 1 gives the low end more travel.
struct FloatRange {
  float min = 0.0f;
  float max = 1.0f;
  float skew = 1.0f;

  float clamp(float plain) const;
  float normalize(float plain) const;
  float denormalize(float normalized) const;
};

struct ValueText {
  TextStyle style = TextStyle::Decimal;
  int digits = 2;
};

class FloatParam final : public Param {
 public:
  FloatParam(std::string id, std::string name, float default_value, FloatRange range,
             ValueText text, std::string unit = {}, Smoothing smoothing = {});

  float value() const { return plain(); }
  const FloatRange& range() const { return range_; }
  const ValueText& text_format() const { return text_; }

  float min_plain() const override { return range_.min; }
  float max_plain() const override { return range_.max; }
  int step_count() const override { return 0; }
  float clamp_plain(float plain) const override;
  float plain_to_normalized(float plain) const override { return range_.normalize(plain); }
  float normalized_to_plain(float normalized) const override {
    return range_.denormalize(normalized);
  }
  std::string plain_to_text(float plain, bool with_unit) const override;
  std::optional<float> text_to_plain(std::string_view text) const override;

  // Smoothing, driven from the audio thread only. `update_smoother` is called once
  // per block: it starts a ramp when the value has changed since the last call, or
  // jumps when a jump was requested; `smoother().next()` then yields one value per
  // sample.
  bool smoothed() const { return smoother_.smoothing().style != SmoothingStyle::None; }
  void update_smoother(float sample_rate);
  Smoother& smoother() { return smoother_; }
  // Any thread: the next update jumps to the value instead of gliding (state restore).
  void request_smoother_jump() { jump_requested_.store(true, std::memory_order_relaxed); }

 private:
  FloatRange range_;
  ValueText text_;
  Smoother smoother_;
  std::atomic<bool> jump_requested_{true};
};

}  // namespace zelvo::params
