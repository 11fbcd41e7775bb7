/*
 * Computes state-variable filter coefficients and picks the filter a voice runs.
 * shared_filter_coefficients makes a set that does not depend on velocity; voice_filter takes that
 * set unless velocity tracking needs a cutoff of its own, then splats the numbers over both
 * channels for svf_tick. Both leave out a low-pass at 19500 Hz or above.
 */
#include "dsp/filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/clamp.h"

namespace zelvo::dsp {
namespace {

constexpr float kLowPassBypass = 19500.0f;  // Hz; an LP this open is left out

FilterKind kind_of(FilterMode mode) {
  switch (mode) {
    case FilterMode::BP:
      return FilterKind::BandPass;
    case FilterMode::HP:
      return FilterKind::HighPass;
    case FilterMode::LP:
    default:
      return FilterKind::LowPass;
  }
}

}  // namespace

FilterCoefficients svf_coefficients(float cutoff, float resonance, float sample_rate) {
  // The argument order keeps a NaN cutoff out of the tangent.
  const float limited = std::min(0.45f * sample_rate, std::max(40.0f, cutoff));
  // The tangent is about 6.3 at the 0.45 limit; towards half the rate it would grow without bound.
  const float g = std::tan(limited * std::numbers::pi_v<float> / sample_rate);
  FilterCoefficients c;
  // The damping falls as resonance rises: 2 at 0, 0.195 at 0.95.
  c.k = std::max(2.0f - 1.9f * clamp_nan_low(resonance, 0.0f, 0.95f), 0.1f);
  c.a1 = 1.0f / (1.0f + g * (g + c.k));
  c.a2 = g * c.a1;
  c.a3 = g * c.a2;
  c.filter_on = true;
  return c;
}

FilterCoefficients shared_filter_coefficients(FilterMode mode, float cutoff, float resonance,
                                              float sample_rate) {
  if (mode == FilterMode::LP && cutoff >= kLowPassBypass) return {};
  return svf_coefficients(cutoff, resonance, sample_rate);
}

VoiceFilter voice_filter(const FilterSettings& settings, float sample_rate, float velocity) {
  FilterCoefficients c;
  const float v = settings.vel_to_filter;
  if (v > 0.01f) {
    // With v = 0.5 and velocity 0.5 the cutoff is scaled by 0.75; velocity 1 leaves it unscaled.
    const float cutoff =
        clamp_nan_low((1.0f - v * (1.0f - velocity)) * settings.cutoff, 40.0f, 20000.0f);
    if (settings.mode == FilterMode::LP && cutoff >= kLowPassBypass) return {};
    c = svf_coefficients(cutoff, settings.resonance, sample_rate);
  } else if (settings.shared.filter_on) {
    c = settings.shared;
  } else {
    return {};
  }
  return {kind_of(settings.mode), splat(c.a1), splat(c.a2), splat(c.a3), splat(c.k)};
}

}  // namespace zelvo::dsp
