#pragma once

#include <cstdint>

#include "dsp/fast_math.h"
#include "dsp/inline.h"
#include "dsp/modes.h"
#include "dsp/stereo_pair.h"

namespace zelvo::dsp {

// The converter's part of the block snapshot.
struct ConverterSettings {
  DacProfile dac = DacProfile::Amiga500;
  float bits = 8.0f;
  float rate = 22050.0f;  // Hz, the emulated converter's rate
  bool led = true;
  float led_coefficient = 0.0f;  // led_coefficient_for the engine rate
};

// What a voice keeps of its converter between samples: the hold clock, the
// held frame and the LED filter's state, left and right.
struct ConverterState {
  float hold_phase = 0.0f;
  float held[2] = {0.0f, 0.0f};
  float led[2] = {0.0f, 0.0f};
};

// What a converter profile fixes. Clean caps nothing (infinite caps).
struct DacProfileConstants {
  float bit_cap = 0.0f;
  float rate_cap = 0.0f;  // Hz
  bool interpolate = false;
  float drive = 1.0f;
  bool led_forced = false;
};

DacProfileConstants dac_profile_constants(DacProfile profile);

// The converter stages of the settings, resolved once: which run and with what numbers.
struct ConverterSetup {
  bool quantise = false;  // bit depth below 23.5
  float q = 1.0f;         // quantiser steps per unit
  bool hold = false;      // sample-and-hold rate reduction
  float hold_step = 1.0f;
  bool drive = false;
  float drive_amount = 1.0f;
  float drive_norm = 1.0f;  // tanh(drive_amount), so that ±1 stays ±1
  bool led = false;
  float led_coefficient = 0.0f;
  bool interpolate = false;  // how the source is read
  // The numbers above splatted over both channels, for the per-sample path.
  F32x2 q_lanes = splat(1.0f);
  F32x2 drive_lanes = splat(1.0f);
  F32x2 norm_lanes = splat(1.0f);
  F32x2 led_lanes = splat(0.0f);
  // When the quantiser has 2^(B-1) steps for an integral B (always so for the
  // profiles with drive unless the bit depth is fractional): the driven value of
  // step k, for k in -q..q, at drive_table[k]. Null otherwise.
  const float* drive_table = nullptr;
};

ConverterSetup converter_setup(const ConverterSettings& settings, float sample_rate);

// The LED filter's one-pole coefficient at an engine rate: 2 pi 3300 / rate,
// kept within 0.01..0.95 (the settings' led_coefficient).
float led_coefficient_for(float engine_rate);

// The converter configurations a run is specialised for: the frame passes
// unchanged (a clean converter at full rate and 24 bits, LED aside), or not.
enum class ConverterKind : std::uint8_t { Direct, General };

inline ConverterKind converter_kind(const ConverterSetup& c) {
  return !c.hold && !c.quantise && !c.drive ? ConverterKind::Direct : ConverterKind::General;
}

ZELVO_INLINE F32x2 apply_drive(F32x2 y, const ConverterSetup& c) {
  if (!c.drive) return y;
  return fast::tanh(c.drive_lanes * y) / c.norm_lanes;
}

// The one-pole LED filter. Its state decays toward zero; the audio thread runs
// with denormals flushed (denormals.h), so no flush of its own.
ZELVO_INLINE F32x2 led_filter(F32x2& state, F32x2 y, F32x2 coefficient) {
  state = state + (y - state) * coefficient;
  return state;
}

// The tabulated drive of quantised steps (integral, |steps| <= q); beyond full
// scale the drive itself. The drive keeps the sign of its input, also of a
// zero, so held's sign bit is put onto the entry (a no-op but for -0).
ZELVO_INLINE F32x2 table_drive(F32x2 steps, F32x2 held, const ConverterSetup& c) {
  if (!both(less_equal(abs(steps), c.q_lanes))) return apply_drive(held, c);  // also NaN
  const F32x2 entry = pair(c.drive_table[static_cast<int>(left_of(steps))],
                           c.drive_table[static_cast<int>(right_of(steps))]);
  return with_sign_of(entry, held);
}

// The converter's state held in registers while a run plays. `driven` is the
// drive applied to `held`, kept so that it is computed only when the hold takes
// a new value.
struct ConverterRegisters {
  float hold_phase = 0.0f;
  F32x2 held;
  F32x2 led;
  F32x2 driven;
};

// The drive of the frame held so far. A held frame on the quantiser's grid (the
// usual case: the last tick of the previous run) takes its value from the table.
inline F32x2 driven_held(F32x2 held, const ConverterSetup& c) {
  if (!c.drive) return held;
  if (c.drive_table != nullptr) {
    const F32x2 steps = held * c.q_lanes;
    if (both(equal(fast::round_half_away(steps), steps)) && both(equal(steps / c.q_lanes, held))) {
      return table_drive(steps, held, c);
    }
  }
  return apply_drive(held, c);
}

inline ConverterRegisters load_converter(const ConverterState& state, const ConverterSetup& c) {
  ConverterRegisters r;
  r.hold_phase = state.hold_phase;
  r.held = load_pair(state.held);
  r.led = load_pair(state.led);
  r.driven = driven_held(r.held, c);
  return r;
}

ZELVO_INLINE void store_converter(const ConverterRegisters& r, ConverterState& state) {
  state.hold_phase = r.hold_phase;
  store_pair(state.held, r.held);
  store_pair(state.led, r.led);
}

// The hold clock, then quantiser and drive on source frame `x` when the hold
// takes it. The branch on the irregular clock predicts well enough to beat
// branch-free selects; the drive comes from the table where there is one.
template <ConverterKind kKind>
ZELVO_INLINE void hold_and_take(ConverterRegisters& s, const ConverterSetup& c, F32x2 x) {
  if constexpr (kKind == ConverterKind::Direct) {
    s.held = x;
    s.driven = x;
  } else {
    if (c.hold) {
      s.hold_phase += c.hold_step;
      if (!(s.hold_phase >= 1.0f)) return;  // between ticks the held frame repeats
      s.hold_phase -= 1.0f;
    }
    if (!c.quantise) {
      s.held = x;
      s.driven = apply_drive(x, c);
    } else {
      const F32x2 steps = fast::round_half_away(x * c.q_lanes);
      s.held = steps / c.q_lanes;
      s.driven = c.drive_table != nullptr ? table_drive(steps, s.held, c) : apply_drive(s.held, c);
    }
  }
}

// The LED stage on the held, driven frame.
ZELVO_INLINE F32x2 led_stage(F32x2 y, F32x2& led, const ConverterSetup& c) {
  return c.led ? led_filter(led, y, c.led_lanes) : y;
}

// One converter sample: hold clock, quantiser, drive, LED filter.
template <ConverterKind kKind>
ZELVO_INLINE F32x2 convert(ConverterRegisters& s, const ConverterSetup& c, F32x2 x) {
  hold_and_take<kKind>(s, c, x);
  return led_stage(s.driven, s.led, c);
}

}  // namespace zelvo::dsp
