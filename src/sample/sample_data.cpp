/*
 * Builds a sample and its analysis from two decoded channels. The constructor evens out their
 * lengths, derives the overview, slices, pitch and interleaved copy, and only then moves the
 * channels into shared read-only arrays. That order is required, since the moves leave the local
 * vectors empty.
 */
#include "sample/sample_data.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/peak.h"
#include "platform/memory_hints.h"
#include "sample/pitch.h"
#include "sample/slicing.h"

namespace zelvo::sample {

std::array<float, kOverviewBins> compute_overview(const std::vector<float>& left,
                                                  const std::vector<float>& right) {
  std::array<float, kOverviewBins> bins{};
  const std::size_t w = std::min(left.size(), right.size());
  if (w == 0) return bins;
  // At least one frame per bin: 100 frames fill bins 0 to 99 and the rest stay 0, while 2560
  // frames give 10 per bin.
  const std::size_t per_bin = std::max<std::size_t>(w / kOverviewBins, 1);
  for (std::size_t b = 0; b < kOverviewBins; ++b) {
    const std::size_t first = b * per_bin;
    if (first >= w) break;
    const std::size_t count = std::min(first + per_bin, w) - first;
    // NaN is skipped.
    const float peak = base::peak_magnitude(right.data() + first, count,
                                            base::peak_magnitude(left.data() + first, count));
    // Float audio can exceed full scale, so the bin is capped at 1.
    bins[b] = std::min(peak, 1.0f);
  }
  return bins;
}

namespace {

// Interleaved in a small buffer and appended from it: a vector made at its size
// would first be filled with zeros.
std::vector<float> interleaved_with_last_twice(const std::vector<float>& left,
                                               const std::vector<float>& right) {
  // Only the left length is read, so right must be at least as long; the constructor has already
  // made them equal.
  const std::size_t frames = left.size();
  std::vector<float> stereo;
  if (frames == 0) return stereo;
  // Room for the repeated frame is included, so nothing below reallocates and the hint covers the
  // final memory: 3 frames need 8 floats.
  stereo.reserve(2 * (frames + 1));
  platform::prefer_huge_pages(stereo.data(), stereo.capacity() * sizeof(float));
  constexpr std::size_t kStage = 1024;
  float stage[2 * kStage];
  // The last round may be short: 2500 frames go as 1024, 1024 and 452.
  for (std::size_t done = 0; done < frames; done += kStage) {
    const std::size_t count = std::min(kStage, frames - done);
    for (std::size_t i = 0; i < count; ++i) {
      stage[2 * i] = left[done + i];
      stage[2 * i + 1] = right[done + i];
    }
    stereo.insert(stereo.end(), stage, stage + 2 * count);
  }
  stereo.push_back(left[frames - 1]);
  stereo.push_back(right[frames - 1]);
  return stereo;
}

}  // namespace

SampleData::SampleData(std::string name, std::optional<std::string> path, float sample_rate,
                       std::vector<float> left, std::vector<float> right,
                       std::optional<std::string> load_warning)
    : name_(std::move(name)), path_(std::move(path)), load_warning_(std::move(load_warning)) {
  const std::size_t frames = std::min(left.size(), right.size());
  left.resize(frames);
  right.resize(frames);
  overview_ = compute_overview(left, right);
  // Slicing and pitch get the rate as given, not the stored one: at 4000 Hz detect_pitch finds
  // nothing, though sample_rate() reports 8000.
  slices_ = detect_transients(left, right, sample_rate);
  pitch_ = detect_pitch(left, right, sample_rate);
  stereo_ = std::make_shared<const std::vector<float>>(interleaved_with_last_twice(left, right));
  left_ = std::make_shared<const std::vector<float>>(std::move(left));
  right_ = std::make_shared<const std::vector<float>>(std::move(right));
  // NaN compares false, so a NaN rate is floored as well.
  sample_rate_ = sample_rate >= kMinStoredSampleRate ? sample_rate : kMinStoredSampleRate;
}

// Copying raises the reference counts of the frame arrays, so the cost does not grow with the
// sample's length.
SampleData SampleData::with_slices(SliceMarkers markers) const {
  SampleData copy = *this;
  copy.slices_ = std::move(markers);
  return copy;
}

}  // namespace zelvo::sample
