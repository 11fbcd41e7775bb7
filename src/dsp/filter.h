#pragma once

#include <cstdint>

#include "dsp/inline.h"
#include "dsp/stereo_pair.h"
#include "dsp/voice.h"
#include "dsp/voice_context.h"

namespace zelvo {

// The filter one voice runs over a run: its output tap, or Off when it passes
// the frame unchanged.
enum class FilterKind : std::uint8_t { Off, LowPass, BandPass, HighPass };

// Coefficients splatted over both channels, ready for the per-sample step.
struct VoiceFilter {
  FilterKind kind = FilterKind::Off;
  F32x2 a1 = splat(0.0f);
  F32x2 a2 = splat(0.0f);
  F32x2 a3 = splat(0.0f);
  F32x2 k = splat(2.0f);
};

// The state-variable filter's coefficients for a cutoff (Hz) and resonance
// (0..0.95 is used) at an engine rate; filter_on is set.
FilterCoefficients svf_coefficients(float cutoff, float resonance, float sample_rate);

// The velocity-tracked coefficients when vel_to_filter > 0.01, else the shared
// ones of the context. Everything it reads is constant over a run.
VoiceFilter voice_filter(const VoiceContext& context, float velocity);

// Integrator states (s1, s2), left and right side by side.
struct FilterState {
  F32x2 s1;
  F32x2 s2;
};

// One trapezoidal state-variable filter sample on both channels.
template <FilterKind kKind>
ZELVO_INLINE F32x2 svf_tick(F32x2 x, FilterState& st, const VoiceFilter& f) {
  const F32x2 t = x - st.s2;
  const F32x2 bp = f.a1 * st.s1 + f.a2 * t;
  const F32x2 lp = st.s2 + f.a2 * st.s1 + f.a3 * t;
  const F32x2 s1 = splat(2.0f) * bp - st.s1;
  const F32x2 s2 = splat(2.0f) * lp - st.s2;
  // The flush keeps the integrators out of denormal range.
  st.s1 = select(less(abs(s1), splat(1e-24f)), splat(0.0f), s1);
  st.s2 = select(less(abs(s2), splat(1e-24f)), splat(0.0f), s2);
  if constexpr (kKind == FilterKind::LowPass) {
    return lp;
  } else if constexpr (kKind == FilterKind::BandPass) {
    return bp;
  } else {
    return x - f.k * bp - lp;
  }
}

}  // namespace zelvo
