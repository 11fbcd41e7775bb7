#pragma once

// Inline replacements for library maths on the voice's per-sample path. The
// library calls cost more than the rest of a voice sample together; these keep
// double precision internally, so their float results stay within 2 ulp of the
// exact function (the dsp tests check it over the ranges the voice uses).

#include <cmath>
#include <cstdint>

#include "dsp/inline.h"
#include "dsp/stereo_pair.h"

namespace zelvo::dsp::fast {

// std::round per lane (halves away from zero, sign of zero kept).
ZELVO_INLINE F32x2 round_half_away(F32x2 v) {
  const Mask32 integral = not_less(abs(v), splat(8388608.0f));  // 2^23 and beyond, and NaN
  const F32x2 t = copysign(truncated(v), v);
  // v - t is exact; adding 0 or 1 rather than branching, which would be unpredictable.
  const F32x2 up = one_where(not_less(abs(v - t), splat(0.5f)));
  return select(integral, v, t + copysign(up, v));
}

// e^x - 1 for -700 <= x <= 700, accurate to about 1e-11 relative to the result,
// also near 0 (where e^x - 1 would cancel).
ZELVO_INLINE F64x2 expm1(F64x2 x) {
  const F64x2 round_shift = splat(6755399441055744.0);  // 1.5 * 2^52: adding it rounds
  const F64x2 k = (x * splat(1.4426950408889634) + round_shift) - round_shift;
  // ln 2 in two parts; the first has 32 bits, so that k * part is exact.
  const F64x2 r =
      (x - k * splat(6.93147180369123816490e-01)) - k * splat(1.90821492927058770002e-10);
  // e^r - 1 to r^9 / 9! (|r| <= ln2 / 2; the first omitted term is below 2e-11
  // relative), evaluated in Estrin's scheme for a short dependency chain.
  const F64x2 r2 = r * r;
  const F64x2 r4 = r2 * r2;
  const F64x2 q0 = splat(1.0) + r * splat(1.0 / 2.0);
  const F64x2 q1 = splat(1.0 / 6.0) + r * splat(1.0 / 24.0);
  const F64x2 q2 = splat(1.0 / 120.0) + r * splat(1.0 / 720.0);
  const F64x2 q3 = splat(1.0 / 5040.0) + r * splat(1.0 / 40320.0);
  const F64x2 sum = (q0 + r2 * q1) + r4 * ((q2 + r2 * q3) + r4 * splat(1.0 / 362880.0));
  const F64x2 p = r * sum;
  const F64x2 scale = power_of_two(k);
  // With k = 0 the first term is exactly 0 and p keeps its full precision.
  return (scale - splat(1.0)) + scale * p;
}

// tanh per lane.
ZELVO_INLINE F64x2 tanh(F64x2 x) {
  const F64x2 a = abs(x);
  // From about 9.01 on tanh rounds to 1 in float; such lanes skip the exponential.
  const Mask64 saturated = not_less(a, splat(9.5));  // also NaN
  const F64x2 in_range = select(saturated, splat(0.0), a);
  const F64x2 m = expm1(splat(-2.0) * in_range);  // tanh(a) = (1 - e^-2a) / (1 + e^-2a)
  const F64x2 t = (splat(0.0) - m) / (splat(2.0) + m);
  const F64x2 magnitude = select(saturated, splat(1.0), t);
  return select(is_nan(x), x, copysign(magnitude, x));
}

// tanh of floats, rounded back to float.
ZELVO_INLINE F32x2 tanh(F32x2 x) { return narrow(tanh(widen(x))); }

ZELVO_INLINE float tanh(float x) { return left_of(tanh(pair(x, 0.0f))); }
ZELVO_INLINE float round_half_away(float v) { return left_of(round_half_away(pair(v, 0.0f))); }

}  // namespace zelvo::dsp::fast
