#pragma once

#include <cstdint>

#include "dsp/inline.h"
#include "dsp/modes.h"
#include "dsp/stereo_pair.h"

namespace zelvo::dsp {

// State-variable filter coefficients; filter_on is false where the filter is left out.
struct FilterCoefficients {
  float a1 = 0.0f;
  float a2 = 0.0f;
  float a3 = 0.0f;
  float k = 2.0f;
  bool filter_on = false;

  bool operator==(const FilterCoefficients&) const = default;
};

// The filter's part of the block snapshot. `shared` holds the coefficients of
// the effective cutoff and resonance, which the audio callback refreshes every
// 32 samples together with them.
struct FilterSettings {
  FilterMode mode = FilterMode::LP;
  float cutoff = 20000.0f;  // effective cutoff, Hz
  float resonance = 0.1f;
  float vel_to_filter = 0.0f;
  FilterCoefficients shared;
};

// What a voice keeps of its filter between samples: the integrators, left and right.
struct FilterState {
  float s1[2] = {0.0f, 0.0f};
  float s2[2] = {0.0f, 0.0f};
};

// The state-variable filter's coefficients for a cutoff (Hz) and resonance
// (0..0.95 is used) at an engine rate; filter_on is set.
FilterCoefficients svf_coefficients(float cutoff, float resonance, float sample_rate);

// The shared coefficients for an effective cutoff and resonance: off for a
// low-pass this open, else svf_coefficients.
FilterCoefficients shared_filter_coefficients(FilterMode mode, float cutoff, float resonance,
                                              float sample_rate);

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

// The velocity-tracked coefficients when vel_to_filter > 0.01, else the shared
// ones. Everything it reads is constant over a run.
VoiceFilter voice_filter(const FilterSettings& settings, float sample_rate, float velocity);

// The integrators held in registers while a run plays, left and right side by side.
struct FilterRegisters {
  F32x2 s1;
  F32x2 s2;
};

ZELVO_INLINE FilterRegisters load_filter(const FilterState& state) {
  return {load_pair(state.s1), load_pair(state.s2)};
}

ZELVO_INLINE void store_filter(const FilterRegisters& registers, FilterState& state) {
  store_pair(state.s1, registers.s1);
  store_pair(state.s2, registers.s2);
}

// One trapezoidal state-variable filter sample on both channels.
template <FilterKind kKind>
ZELVO_INLINE F32x2 svf_tick(F32x2 x, FilterRegisters& st, const VoiceFilter& f) {
  const F32x2 t = x - st.s2;
  const F32x2 bp = f.a1 * st.s1 + f.a2 * t;
  const F32x2 lp = st.s2 + f.a2 * st.s1 + f.a3 * t;
  // No flush of tiny states here: the audio thread runs with denormals flushed
  // (denormals.h).
  st.s1 = splat(2.0f) * bp - st.s1;
  st.s2 = splat(2.0f) * lp - st.s2;
  if constexpr (kKind == FilterKind::LowPass) {
    return lp;
  } else if constexpr (kKind == FilterKind::BandPass) {
    return bp;
  } else {
    return x - f.k * bp - lp;
  }
}

}  // namespace zelvo::dsp
