#include "sample/pitch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace zelvo::sample {
namespace {

constexpr std::size_t kMinFrames = 1024;
constexpr std::size_t kMaxWindow = 4096;
constexpr float kMinRate = 8000.0f;
constexpr std::size_t kSearchStep = 32;
constexpr float kMinStartLevel = 0.01f;
constexpr float kMinEnergy = 1e-4f;
constexpr float kMinCorrelation = 0.25f;
// Lags correlated together: one SIMD lane per lag, so no single sum is reordered.
constexpr std::size_t kLagBlock = 16;

constexpr std::array<const char*, 12> kNoteNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                    "F#", "G",  "G#", "A",  "A#", "B"};

float mono(const std::vector<float>& left, const std::vector<float>& right, std::size_t i) {
  return (left[i] + right[i]) * 0.5f;
}

// Frame of the loudest of the frames 0, 32, 64, ... up to `limit` (the first on ties)
// and its level; NaN never wins.
std::size_t loudest_start(const std::vector<float>& left, const std::vector<float>& right,
                          std::size_t limit, float& level) {
  const float first = std::fabs(mono(left, right, 0));
  level = std::isnan(first) ? 0.0f : first;
  std::size_t at = 0;
  for (std::size_t i = kSearchStep; i <= limit; i += kSearchStep) {
    const float value = std::fabs(mono(left, right, i));
    if (value > level) {
      at = i;
      level = value;
    }
  }
  return at;
}

// sums[j] = sum over k < count of y[k] * y[k + first_lag + j], each sum accumulated in
// k order, so the result is the same with or without SIMD.
void accumulate_lag_block(const float* y, std::size_t count, std::size_t first_lag,
                          std::array<float, kLagBlock>& sums) {
#if defined(__SSE2__) || defined(_M_X64)
  static_assert(kLagBlock == 16);
  __m128 s0 = _mm_setzero_ps();
  __m128 s1 = s0;
  __m128 s2 = s0;
  __m128 s3 = s0;
  for (std::size_t k = 0; k < count; ++k) {
    const __m128 yk = _mm_set1_ps(y[k]);
    const float* ahead = y + k + first_lag;
    s0 = _mm_add_ps(s0, _mm_mul_ps(yk, _mm_loadu_ps(ahead)));
    s1 = _mm_add_ps(s1, _mm_mul_ps(yk, _mm_loadu_ps(ahead + 4)));
    s2 = _mm_add_ps(s2, _mm_mul_ps(yk, _mm_loadu_ps(ahead + 8)));
    s3 = _mm_add_ps(s3, _mm_mul_ps(yk, _mm_loadu_ps(ahead + 12)));
  }
  _mm_storeu_ps(sums.data(), s0);
  _mm_storeu_ps(sums.data() + 4, s1);
  _mm_storeu_ps(sums.data() + 8, s2);
  _mm_storeu_ps(sums.data() + 12, s3);
#else
  sums.fill(0.0f);
  for (std::size_t k = 0; k < count; ++k) {
    const float yk = y[k];
    const float* ahead = y + k + first_lag;
    for (std::size_t j = 0; j < kLagBlock; ++j) sums[j] += yk * ahead[j];
  }
#endif
}

struct BestLag {
  std::size_t lag = 0;  // 0 = none kept
  float correlation = 0.0f;
};

// The lag in first..last with the largest normalised autocorrelation, the shortest
// on ties, counting only positive values.
BestLag best_autocorrelation_lag(const std::vector<float>& y, float energy, std::size_t first,
                                 std::size_t last) {
  const std::size_t n = y.size();
  BestLag best;
  std::array<float, kLagBlock> sums{};
  for (std::size_t block = first; block <= last; block += kLagBlock) {
    // Below shared_end every lag of the block reads inside the window (last <= n / 2,
    // so even the lags past `last`, which are discarded, do); each lag then finishes
    // its own shorter overlap alone.
    const std::size_t shared_end = n - (block + kLagBlock - 1);
    accumulate_lag_block(y.data(), shared_end, block, sums);
    for (std::size_t j = 0; j < kLagBlock && block + j <= last; ++j) {
      const std::size_t lag = block + j;
      float sum = sums[j];
      for (std::size_t k = shared_end; k < n - lag; ++k) sum += y[k] * y[k + lag];
      const float r = sum / energy;
      if (r > best.correlation) {
        best.correlation = r;
        best.lag = lag;
      }
    }
  }
  return best;
}

}  // namespace

std::optional<PitchInfo> pitch_info_for_frequency(float frequency) {
  if (!(frequency > 0.0f) || !std::isfinite(frequency)) return std::nullopt;
  const float n = 12.0f * std::log2(frequency / 440.0f) + 69.0f;
  const float rounded = std::round(n);
  const int midi = static_cast<int>(rounded);
  const int index = ((midi % 12) + 12) % 12;
  const int octave = (midi - index) / 12 - 1;

  PitchInfo info;
  info.note_name =
      std::string(kNoteNames[static_cast<std::size_t>(index)]) + std::to_string(octave);
  info.frequency = frequency;
  info.cents = (n - rounded) * 100.0f;
  info.tune_to_c = std::clamp(std::round(n / 12.0f) * 12.0f - n, -6.0f, 6.0f);
  return info;
}

std::optional<PitchInfo> detect_pitch(const std::vector<float>& left,
                                      const std::vector<float>& right, float rate) {
  const std::size_t w = std::min(left.size(), right.size());
  // Written so that a NaN or infinite rate fails as well.
  if (w < kMinFrames || !(rate >= kMinRate) || !std::isfinite(rate)) return std::nullopt;

  const std::size_t n = std::min(w, kMaxWindow);
  // Frame counts derived from the rate are worked out in double, which holds every
  // f32 rate exactly, and limited before they become integers.
  const double rate_d = rate;
  const std::size_t search_limit =
      static_cast<std::size_t>(std::min(std::floor(rate_d * 0.5), static_cast<double>(w - n)));

  float start_level = 0.0f;
  const std::size_t loudest = loudest_start(left, right, search_limit, start_level);
  if (start_level < kMinStartLevel) return std::nullopt;

  const std::size_t start = std::min(loudest, w - n);
  std::vector<float> y(n);
  float energy = 0.0f;
  for (std::size_t k = 0; k < n; ++k) {
    y[k] = mono(left, right, start + k);
    energy += y[k] * y[k];
  }
  if (energy < kMinEnergy) return std::nullopt;

  // Periods from 1200 Hz down to 40 Hz.
  const double shortest = std::floor(rate_d / 1200.0);
  const std::size_t half = n / 2;  // the longest period: half the window, in whole frames
  const double longest = std::min(static_cast<double>(half), std::ceil(rate_d / 40.0));
  if (shortest >= longest) return std::nullopt;

  const BestLag best = best_autocorrelation_lag(y, energy, static_cast<std::size_t>(shortest),
                                                static_cast<std::size_t>(longest));
  if (best.lag == 0 || best.correlation < kMinCorrelation) return std::nullopt;

  return pitch_info_for_frequency(rate / static_cast<float>(best.lag));
}

}  // namespace zelvo::sample
