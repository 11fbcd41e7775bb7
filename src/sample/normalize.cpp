#include "sample/normalize.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace zelvo::sample {
namespace {

constexpr float kSoundThreshold = 0.004f;  // about -48 dBFS
constexpr float kTargetPeak = 0.944f;      // -0.5 dBFS
constexpr float kMaxGain = 16.0f;          // +24 dB
constexpr float kMinPeak = 1e-6f;

// Larger magnitude of the two channels at one frame; a NaN channel is ignored
// (and a frame with both NaN counts as 0).
float frame_level(float left, float right) {
  const float level = std::fmax(std::fabs(left), std::fabs(right));
  return std::isnan(level) ? 0.0f : level;
}

}  // namespace

SampleData normalize_and_trim(const SampleData& sample) {
  const std::vector<float>& left = sample.left();
  const std::vector<float>& right = sample.right();
  const std::size_t w = std::min(left.size(), right.size());
  if (w == 0) return sample;

  std::size_t first_sound = 0;
  while (first_sound < w && frame_level(left[first_sound], right[first_sound]) < kSoundThreshold) {
    ++first_sound;
  }
  if (first_sound == w) first_sound = 0;  // nothing reaches the threshold: keep it all

  float peak = kMinPeak;
  for (std::size_t i = first_sound; i < w; ++i)
    peak = std::max(peak, frame_level(left[i], right[i]));
  const float gain = std::min(kTargetPeak / peak, kMaxGain);

  std::vector<float> new_left;
  std::vector<float> new_right;
  new_left.reserve(w - first_sound);
  new_right.reserve(w - first_sound);
  for (std::size_t i = first_sound; i < w; ++i) {
    new_left.push_back(std::clamp(left[i] * gain, -1.0f, 1.0f));
    new_right.push_back(std::clamp(right[i] * gain, -1.0f, 1.0f));
  }
  return SampleData(sample.name(), sample.path(), sample.sample_rate(), std::move(new_left),
                    std::move(new_right));
}

}  // namespace zelvo::sample
