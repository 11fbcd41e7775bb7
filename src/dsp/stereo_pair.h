#pragma once

// Left and right channel side by side, so that the voice chain does its
// per-channel work once for both. Each lane is computed with exactly the IEEE
// operation the scalar formula names, so results equal the scalar ones bit for
// bit. SSE2 (the x86-64 baseline) where available, plain floats elsewhere.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "dsp/inline.h"

#if !defined(ZELVO_NO_SIMD) && (defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64))
#define ZELVO_SSE2 1
#include <emmintrin.h>
#endif

namespace zelvo::dsp {

#if ZELVO_SSE2

// Floats in lanes 0 (left) and 1 (right). Lanes 2 and 3 carry no meaning; they
// hold zeros, copies of constants or neighbouring frames, all finite when the
// used lanes are, so that they cost no slow paths.
struct F32x2 {
  __m128 v;
};
// Doubles, left and right.
struct F64x2 {
  __m128d v;
};

ZELVO_INLINE F32x2 pair(float left, float right) {
  return {_mm_unpacklo_ps(_mm_set_ss(left), _mm_set_ss(right))};
}
ZELVO_INLINE F32x2 splat(float x) { return {_mm_set1_ps(x)}; }
ZELVO_INLINE float left_of(F32x2 a) { return _mm_cvtss_f32(a.v); }
ZELVO_INLINE float right_of(F32x2 a) {
  return _mm_cvtss_f32(_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(1, 1, 1, 1)));
}
// Two adjacent floats, at any float alignment.
ZELVO_INLINE F32x2 load_pair(const float* p) {
  return {_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)))};
}
ZELVO_INLINE void store_pair(float* p, F32x2 a) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(a.v));
}
// Four adjacent floats, at any float alignment: two frames, the second in lanes 2 and 3.
ZELVO_INLINE F32x2 load_two_pairs(const float* p) { return {_mm_loadu_ps(p)}; }
// Lanes 2 and 3 moved down to 0 and 1.
ZELVO_INLINE F32x2 high_half(F32x2 a) { return {_mm_movehl_ps(a.v, a.v)}; }

ZELVO_INLINE F32x2 operator+(F32x2 a, F32x2 b) { return {_mm_add_ps(a.v, b.v)}; }
ZELVO_INLINE F32x2 operator-(F32x2 a, F32x2 b) { return {_mm_sub_ps(a.v, b.v)}; }
ZELVO_INLINE F32x2 operator*(F32x2 a, F32x2 b) { return {_mm_mul_ps(a.v, b.v)}; }
ZELVO_INLINE F32x2 operator/(F32x2 a, F32x2 b) { return {_mm_div_ps(a.v, b.v)}; }

ZELVO_INLINE F32x2 abs(F32x2 a) {
  return {_mm_and_ps(a.v, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)))};
}
// |magnitude| with the sign of `sign`.
ZELVO_INLINE F32x2 copysign(F32x2 magnitude, F32x2 sign) {
  const __m128 sign_bit = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(0x80000000u)));
  return {_mm_or_ps(_mm_andnot_ps(sign_bit, magnitude.v), _mm_and_ps(sign_bit, sign.v))};
}

// `a` with the sign bit of `sign` added (ORed in).
ZELVO_INLINE F32x2 with_sign_of(F32x2 a, F32x2 sign) {
  const __m128 sign_bit = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(0x80000000u)));
  return {_mm_or_ps(a.v, _mm_and_ps(sign_bit, sign.v))};
}

// Lane masks: all ones where the comparison holds.
struct Mask32 {
  __m128 v;
};
ZELVO_INLINE Mask32 less_equal(F32x2 a, F32x2 b) { return {_mm_cmple_ps(a.v, b.v)}; }
ZELVO_INLINE Mask32 not_less(F32x2 a, F32x2 b) { return {_mm_cmpnlt_ps(a.v, b.v)}; }  // NaN: true
ZELVO_INLINE Mask32 is_nan(F32x2 a) { return {_mm_cmpunord_ps(a.v, a.v)}; }
ZELVO_INLINE Mask32 equal(F32x2 a, F32x2 b) { return {_mm_cmpeq_ps(a.v, b.v)}; }
// True when the mask holds in both channels.
ZELVO_INLINE bool both(Mask32 m) { return (_mm_movemask_ps(m.v) & 3) == 3; }
ZELVO_INLINE F32x2 select(Mask32 m, F32x2 yes, F32x2 no) {
  return {_mm_or_ps(_mm_and_ps(m.v, yes.v), _mm_andnot_ps(m.v, no.v))};
}
// All lanes when `b`, else none.
ZELVO_INLINE Mask32 mask_if(bool b) {
  return {_mm_castsi128_ps(_mm_set1_epi32(-static_cast<int>(b)))};
}

// 1.0 where the mask holds, else 0.0.
ZELVO_INLINE F32x2 one_where(Mask32 m) { return {_mm_and_ps(m.v, _mm_set1_ps(1.0f))}; }
// The value converted to int32 by truncation and back; only for |a| < 2^31.
ZELVO_INLINE F32x2 truncated(F32x2 a) { return {_mm_cvtepi32_ps(_mm_cvttps_epi32(a.v))}; }

ZELVO_INLINE F64x2 widen(F32x2 a) { return {_mm_cvtps_pd(a.v)}; }
ZELVO_INLINE F32x2 narrow(F64x2 a) { return {_mm_cvtpd_ps(a.v)}; }
ZELVO_INLINE F64x2 splat(double x) { return {_mm_set1_pd(x)}; }
ZELVO_INLINE F64x2 operator+(F64x2 a, F64x2 b) { return {_mm_add_pd(a.v, b.v)}; }
ZELVO_INLINE F64x2 operator-(F64x2 a, F64x2 b) { return {_mm_sub_pd(a.v, b.v)}; }
ZELVO_INLINE F64x2 operator*(F64x2 a, F64x2 b) { return {_mm_mul_pd(a.v, b.v)}; }
ZELVO_INLINE F64x2 operator/(F64x2 a, F64x2 b) { return {_mm_div_pd(a.v, b.v)}; }
ZELVO_INLINE F64x2 abs(F64x2 a) {
  return {_mm_and_pd(a.v, _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF)))};
}
ZELVO_INLINE F64x2 copysign(F64x2 magnitude, F64x2 sign) {
  const __m128d sign_bit =
      _mm_castsi128_pd(_mm_set1_epi64x(static_cast<long long>(0x8000000000000000ull)));
  return {_mm_or_pd(_mm_andnot_pd(sign_bit, magnitude.v), _mm_and_pd(sign_bit, sign.v))};
}
struct Mask64 {
  __m128d v;
};
ZELVO_INLINE Mask64 not_less(F64x2 a, F64x2 b) { return {_mm_cmpnlt_pd(a.v, b.v)}; }
ZELVO_INLINE Mask64 is_nan(F64x2 a) { return {_mm_cmpunord_pd(a.v, a.v)}; }
ZELVO_INLINE F64x2 select(Mask64 m, F64x2 yes, F64x2 no) {
  return {_mm_or_pd(_mm_and_pd(m.v, yes.v), _mm_andnot_pd(m.v, no.v))};
}
// 2^k for integral k in -1022..1023 (as doubles).
ZELVO_INLINE F64x2 power_of_two(F64x2 k) {
  const __m128i biased = _mm_add_epi32(_mm_cvttpd_epi32(k.v), _mm_set1_epi32(1023));
  const __m128i wide = _mm_unpacklo_epi32(biased, _mm_setzero_si128());
  return {_mm_castsi128_pd(_mm_slli_epi64(wide, 52))};
}

#else

struct F32x2 {
  float l;
  float r;
  float hi_l = 0.0f;  // lanes 2 and 3, only for load_two_pairs and high_half
  float hi_r = 0.0f;
};
struct F64x2 {
  double l;
  double r;
};

ZELVO_INLINE F32x2 pair(float left, float right) { return {left, right}; }
ZELVO_INLINE F32x2 splat(float x) { return {x, x}; }
ZELVO_INLINE float left_of(F32x2 a) { return a.l; }
ZELVO_INLINE float right_of(F32x2 a) { return a.r; }
ZELVO_INLINE F32x2 load_pair(const float* p) { return {p[0], p[1]}; }
ZELVO_INLINE void store_pair(float* p, F32x2 a) {
  p[0] = a.l;
  p[1] = a.r;
}
ZELVO_INLINE F32x2 load_two_pairs(const float* p) { return {p[0], p[1], p[2], p[3]}; }
ZELVO_INLINE F32x2 high_half(F32x2 a) { return {a.hi_l, a.hi_r}; }

ZELVO_INLINE F32x2 operator+(F32x2 a, F32x2 b) { return {a.l + b.l, a.r + b.r}; }
ZELVO_INLINE F32x2 operator-(F32x2 a, F32x2 b) { return {a.l - b.l, a.r - b.r}; }
ZELVO_INLINE F32x2 operator*(F32x2 a, F32x2 b) { return {a.l * b.l, a.r * b.r}; }
ZELVO_INLINE F32x2 operator/(F32x2 a, F32x2 b) { return {a.l / b.l, a.r / b.r}; }
ZELVO_INLINE F32x2 abs(F32x2 a) { return {std::fabs(a.l), std::fabs(a.r)}; }
ZELVO_INLINE F32x2 copysign(F32x2 m, F32x2 s) {
  return {std::copysign(m.l, s.l), std::copysign(m.r, s.r)};
}

ZELVO_INLINE F32x2 with_sign_of(F32x2 a, F32x2 sign) {
  return {std::signbit(sign.l) ? -std::fabs(a.l) : a.l,
          std::signbit(sign.r) ? -std::fabs(a.r) : a.r};
}

struct Mask32 {
  bool l;
  bool r;
};
ZELVO_INLINE Mask32 less_equal(F32x2 a, F32x2 b) { return {a.l <= b.l, a.r <= b.r}; }
ZELVO_INLINE Mask32 not_less(F32x2 a, F32x2 b) { return {!(a.l < b.l), !(a.r < b.r)}; }
ZELVO_INLINE Mask32 is_nan(F32x2 a) { return {std::isnan(a.l), std::isnan(a.r)}; }
ZELVO_INLINE Mask32 equal(F32x2 a, F32x2 b) { return {a.l == b.l, a.r == b.r}; }
ZELVO_INLINE bool both(Mask32 m) { return m.l && m.r; }
ZELVO_INLINE F32x2 select(Mask32 m, F32x2 yes, F32x2 no) {
  return {m.l ? yes.l : no.l, m.r ? yes.r : no.r};
}
ZELVO_INLINE Mask32 mask_if(bool b) { return {b, b}; }

ZELVO_INLINE F32x2 one_where(Mask32 m) { return {m.l ? 1.0f : 0.0f, m.r ? 1.0f : 0.0f}; }
ZELVO_INLINE F32x2 truncated(F32x2 a) {
  const auto one = [](float x) {
    return std::fabs(x) < 2147483648.0f ? static_cast<float>(static_cast<std::int32_t>(x)) : x;
  };
  return {one(a.l), one(a.r)};
}

ZELVO_INLINE F64x2 widen(F32x2 a) { return {a.l, a.r}; }
ZELVO_INLINE F32x2 narrow(F64x2 a) { return {static_cast<float>(a.l), static_cast<float>(a.r)}; }
ZELVO_INLINE F64x2 splat(double x) { return {x, x}; }
ZELVO_INLINE F64x2 operator+(F64x2 a, F64x2 b) { return {a.l + b.l, a.r + b.r}; }
ZELVO_INLINE F64x2 operator-(F64x2 a, F64x2 b) { return {a.l - b.l, a.r - b.r}; }
ZELVO_INLINE F64x2 operator*(F64x2 a, F64x2 b) { return {a.l * b.l, a.r * b.r}; }
ZELVO_INLINE F64x2 operator/(F64x2 a, F64x2 b) { return {a.l / b.l, a.r / b.r}; }
ZELVO_INLINE F64x2 abs(F64x2 a) { return {std::fabs(a.l), std::fabs(a.r)}; }
ZELVO_INLINE F64x2 copysign(F64x2 m, F64x2 s) {
  return {std::copysign(m.l, s.l), std::copysign(m.r, s.r)};
}
struct Mask64 {
  bool l;
  bool r;
};
ZELVO_INLINE Mask64 not_less(F64x2 a, F64x2 b) { return {!(a.l < b.l), !(a.r < b.r)}; }
ZELVO_INLINE Mask64 is_nan(F64x2 a) { return {std::isnan(a.l), std::isnan(a.r)}; }
ZELVO_INLINE F64x2 select(Mask64 m, F64x2 yes, F64x2 no) {
  return {m.l ? yes.l : no.l, m.r ? yes.r : no.r};
}
ZELVO_INLINE F64x2 power_of_two(F64x2 k) {
  const auto bits = [](double e) {
    const auto biased = static_cast<std::uint64_t>(static_cast<std::int32_t>(e) + 1023);
    double d;
    const std::uint64_t word = biased << 52;
    std::memcpy(&d, &word, sizeof d);
    return d;
  };
  return {bits(k.l), bits(k.r)};
}

#endif

}  // namespace zelvo::dsp
