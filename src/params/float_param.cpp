/*
 * Converts a continuous parameter between plain units, 0..1 travel and text, and feeds its value
 * to a smoother. Both range conversions clamp their input first. The base class reaches them
 * through virtual calls, and update_smoother takes the resulting value, modulation included, as
 * its target.
 */
#include "params/float_param.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zelvo::params {

float FloatRange::clamp(float plain) const { return std::clamp(plain, min, max); }

float FloatRange::normalize(float plain) const {
  const float n = (clamp(plain) - min) / (max - min);
  // With a skew of 0.5, a quarter of the range becomes pow(0.25, 0.5) = 0.5; denormalize undoes it
  // with the exponent 2.
  return skew == 1.0f ? n : std::pow(n, skew);
}

float FloatRange::denormalize(float normalized) const {
  const float n = std::clamp(normalized, 0.0f, 1.0f);
  const float shaped = skew == 1.0f ? n : std::pow(n, 1.0f / skew);
  return min + shaped * (max - min);
}

FloatParam::FloatParam(std::string id, std::string name, float default_value, FloatRange range,
                       ValueText text, std::string unit, Smoothing smoothing)
    : Param(std::move(id), std::move(name), std::move(unit), ParamKind::Float, default_value),
      range_(range),
      text_(text),
      smoother_(smoothing, default_value) {
  // Must run here, not in Param's constructor: it calls clamp_plain, which needs range_.
  init_value();
}

float FloatParam::clamp_plain(float plain) const {
  return std::isnan(plain) ? default_plain() : range_.clamp(plain);
}

std::string FloatParam::plain_to_text(float plain, bool with_unit) const {
  std::string text = format_styled(plain, text_.style, text_.digits);
  if (with_unit) text += unit();
  return text;
}

std::optional<float> FloatParam::text_to_plain(std::string_view text) const {
  const auto value = parse_styled(text, text_.style, unit());
  if (!value) return std::nullopt;
  return range_.clamp(*value);
}

void FloatParam::update_smoother(float sample_rate) {
  const float target = value();
  // The exchange uses up the request; the flag starts true, so the first call jumps.
  if (jump_requested_.exchange(false, std::memory_order_relaxed)) {
    smoother_.reset(target);
  } else if (target != smoother_.target()) {
    smoother_.set_target(sample_rate, target);
  }
}

}  // namespace zelvo::params
