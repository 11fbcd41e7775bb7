#include "sample/upsample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "sample/sample_data.h"

namespace zelvo::sample {
namespace {

// Source frames on each side of an output frame.
constexpr std::size_t kHalfTaps = 32;
constexpr std::size_t kTaps = 2 * kHalfTaps;
// Cut-off as a fraction of the source's Nyquist frequency. With 64 taps and this
// window the transition band is about 0.08 of the source rate wide, so it ends
// before the Nyquist frequency and the first image is stopped (about 80 dB).
constexpr double kCutoff = 0.9;
constexpr double kKaiserBeta = 8.0;
constexpr std::size_t kLanes = 8;
static_assert(kTaps % kLanes == 0);

// The modified Bessel function I0, by its power series (converges fast for x < 20).
double bessel_i0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < 50 && term > sum * 1e-17; ++k) {
    const double half = x / (2.0 * k);
    term *= half * half;
    sum += term;
  }
  return sum;
}

// The filter at `t` source frames from its centre.
double kernel(double t) {
  const double x = kCutoff * t;
  const double sinc = x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
  const double r = t / static_cast<double>(kHalfTaps);
  const double window = r * r >= 1.0 ? 0.0 : bessel_i0(kKaiserBeta * std::sqrt(1.0 - r * r));
  return kCutoff * sinc * window / bessel_i0(kKaiserBeta);
}

// kTaps weights per phase p (the output frame p / factor of the way to the next
// source frame), each phase scaled to a gain of exactly 1 at 0 Hz.
std::vector<float> phase_table(std::uint32_t factor) {
  std::vector<float> table(std::size_t{factor} * kTaps);
  for (std::uint32_t p = 0; p < factor; ++p) {
    double weights[kTaps];
    double sum = 0.0;
    for (std::size_t j = 0; j < kTaps; ++j) {
      const double t = static_cast<double>(p) / factor + static_cast<double>(kHalfTaps - 1) -
                       static_cast<double>(j);
      weights[j] = kernel(t);
      sum += weights[j];
    }
    for (std::size_t j = 0; j < kTaps; ++j) {
      table[std::size_t{p} * kTaps + j] = static_cast<float>(weights[j] / sum);
    }
  }
  return table;
}

}  // namespace

std::uint32_t upsampling_factor(float rate) {
  if (!(rate > 0.0f) || rate >= kMinStoredSampleRate) return 1;
  return static_cast<std::uint32_t>(std::ceil(kMinStoredSampleRate / rate));
}

std::vector<float> upsample(const std::vector<float>& frames, std::uint32_t factor) {
  if (factor <= 1 || frames.empty()) return frames;
  const std::vector<float> table = phase_table(factor);
  // Silence around the sample, so that every output frame reads kTaps frames.
  std::vector<float> padded(frames.size() + kTaps - 1, 0.0f);
  std::copy(frames.begin(), frames.end(), padded.begin() + (kHalfTaps - 1));

  std::vector<float> out(frames.size() * factor);
  float* next = out.data();
  for (std::size_t n = 0; n < frames.size(); ++n) {
    const float* source = padded.data() + n;
    for (std::uint32_t p = 0; p < factor; ++p) {
      const float* weights = table.data() + std::size_t{p} * kTaps;
      // Eight running sums in a fixed order: the compiler can keep them in vector
      // registers, and every build adds alike.
      float sums[kLanes] = {};
      for (std::size_t j = 0; j < kTaps; j += kLanes) {
        for (std::size_t lane = 0; lane < kLanes; ++lane) {
          sums[lane] += source[j + lane] * weights[j + lane];
        }
      }
      float sum = 0.0f;
      for (const float lane_sum : sums) sum += lane_sum;
      *next++ = sum;
    }
  }
  return out;
}

}  // namespace zelvo::sample
