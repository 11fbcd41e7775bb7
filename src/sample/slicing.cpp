#include "sample/slicing.h"

#include <algorithm>
#include <cmath>

namespace zelvo::sample {
namespace {

constexpr std::size_t kMinFrames = 512;
constexpr std::size_t kMinWindowFrames = 64;
constexpr std::size_t kMinWindows = 4;
constexpr float kLevelThreshold = 0.22f;
constexpr float kRiseThreshold = 0.18f;
constexpr float kMinPeak = 1e-6f;

// Root mean square of the mono mix over each whole window; the frames after the last
// whole window are left out.
std::vector<float> window_rms(const std::vector<float>& left, const std::vector<float>& right,
                              std::size_t window, std::size_t count) {
  std::vector<float> rms(count);
  const float window_f = static_cast<float>(window);
  for (std::size_t j = 0; j < count; ++j) {
    const std::size_t first = j * window;
    float sum = 0.0f;
    for (std::size_t i = first; i < first + window; ++i) {
      const float x = (left[i] + right[i]) * 0.5f;
      sum += x * x;
    }
    rms[j] = std::sqrt(sum / window_f);
  }
  return rms;
}

}  // namespace

const char* chop_mode_label(ChopMode mode) {
  switch (mode) {
    case ChopMode::Transient:
      return "CHOP: TRANSIENT";
    case ChopMode::Beat16:
      return "CHOP: BEAT (16)";
    case ChopMode::Region8:
      return "CHOP: REGION (8)";
    case ChopMode::Manual:
      return "CHOP: MANUAL";
  }
  return "CHOP: TRANSIENT";
}

SliceMarkers detect_transients(const std::vector<float>& left, const std::vector<float>& right,
                               float rate) {
  SliceMarkers markers{0.0f};
  const std::size_t w = std::min(left.size(), right.size());
  if (w < kMinFrames || !std::isfinite(rate)) return markers;

  // Window and gap lengths are counts derived from the rate: worked out in double,
  // which holds every f32 rate exactly (in f32, 44100 * 0.09 / 441 lands just above 9
  // and would round the gap up to 10 windows).
  const double rate_d = rate;
  const double window_d =
      std::max(std::floor(rate_d * 0.01), static_cast<double>(kMinWindowFrames));
  if (window_d > static_cast<double>(w)) return markers;
  const auto window = static_cast<std::size_t>(window_d);
  const std::size_t count = w / window;
  if (count < kMinWindows) return markers;
  // 90 ms between onsets; a negative rate makes no sense but must not wrap.
  const auto min_gap = static_cast<std::size_t>(std::max(std::ceil(rate_d * 0.09 / window_d), 0.0));

  const std::vector<float> rms = window_rms(left, right, window, count);
  float peak = kMinPeak;
  for (const float e : rms) peak = std::max(peak, e);  // NaN never wins
  const float level = kLevelThreshold * peak;
  const float rise = kRiseThreshold * peak;

  const float frames_f = static_cast<float>(w);
  std::size_t last_onset = 0;
  for (std::size_t j = 1; j < count && markers.size() < kMaxSliceMarkers; ++j) {
    if (rms[j] > level && rms[j] - rms[j - 1] > rise && j - last_onset >= min_gap) {
      markers.push_back(static_cast<float>(j * window) / frames_f);
      last_onset = j;
    }
  }
  return markers;
}

SliceMarkers even_slices(float start, float end, std::size_t count) {
  const std::size_t k = count == 0 ? 1 : std::min(count, kMaxSliceMarkers);
  // A NaN bound falls back to the whole sample rather than spreading NaN markers.
  const float a = std::isnan(start) ? 0.0f : start;
  const float b = std::isnan(end) ? 1.0f : end;
  const float s = std::clamp(a, 0.0f, 0.99f);
  const float e = std::clamp(b, s + 0.01f, 1.0f);
  const float width = e - s;
  const float k_f = static_cast<float>(k);
  SliceMarkers markers;
  markers.reserve(k);
  for (std::size_t i = 0; i < k; ++i) markers.push_back(s + (static_cast<float>(i) / k_f) * width);
  return markers;
}

}  // namespace zelvo::sample
