#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sample/pitch.h"
#include "sample/slice_markers.h"

namespace zelvo::sample {

using FrameArray = std::shared_ptr<const std::vector<float>>;

inline constexpr std::size_t kOverviewBins = 256;
inline constexpr float kMinStoredSampleRate = 8000.0f;

// An immutable sample in memory with the analysis computed once when it is built.
// Every change (new file, normalize, new slices) builds a new SampleData.
class SampleData {
 public:
  // Builds a sample from decoded frames and runs the analysis (overview, transient
  // slices, pitch). `left` and `right` are taken over; if their lengths differ the
  // longer one is cut so that both hold the same number of frames.
  SampleData(std::string name, std::optional<std::string> path, float sample_rate,
             std::vector<float> left, std::vector<float> right,
             std::optional<std::string> load_warning = std::nullopt);

  // A copy with `slices` replaced; frames are shared, nothing is recomputed.
  [[nodiscard]] SampleData with_slices(SliceMarkers markers) const;

  const std::string& name() const { return name_; }
  const SliceMarkers& slices() const { return slices_; }
  // The file's whole path in the form "sample-path" keeps (path_text.h: path_bytes),
  // which need not be valid UTF-8; none for a sample of no file.
  const std::optional<std::string>& path() const { return path_; }
  const std::optional<PitchInfo>& pitch() const { return pitch_; }
  const std::vector<float>& left() const { return *left_; }
  const std::vector<float>& right() const { return *right_; }
  const FrameArray& shared_left() const { return left_; }
  const FrameArray& shared_right() const { return right_; }
  // Left and right side by side, frame after frame, with the last frame once
  // more at the end: what playback reads, two frames at a time.
  const std::vector<float>& stereo_frames() const { return *stereo_; }
  const std::array<float, kOverviewBins>& overview() const { return overview_; }
  float sample_rate() const { return sample_rate_; }
  // What the decoder said of a file it kept although something was wrong with it
  // (DecodedAudio::warning), for the load to show; derived samples keep it.
  const std::optional<std::string>& load_warning() const { return load_warning_; }
  std::size_t frame_count() const { return left_->size(); }

 private:
  SampleData() = default;

  std::string name_;
  SliceMarkers slices_;
  std::optional<std::string> path_;
  std::optional<PitchInfo> pitch_;
  FrameArray left_;
  FrameArray right_;
  FrameArray stereo_;
  std::array<float, kOverviewBins> overview_{};
  float sample_rate_ = 44100.0f;
  std::optional<std::string> load_warning_;
};

using SharedSample = std::shared_ptr<const SampleData>;

// The 256-bin peak overview of a pair of channels.
std::array<float, kOverviewBins> compute_overview(const std::vector<float>& left,
                                                  const std::vector<float>& right);

}  // namespace zelvo::sample
