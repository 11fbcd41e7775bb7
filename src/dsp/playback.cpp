/*
 * Works out which frames a note plays and how its loop seam is faded. start_playback fixes the
 * region and the first read position. playback_setup derives one run's values from that region,
 * and read_plain then moves the position by them.
 */
#include "dsp/playback.h"

namespace zelvo::dsp {
namespace {

constexpr double kMinRegionFrames = 64.0;
constexpr std::uint8_t kFirstSliceNote = 48;

}  // namespace

PlaybackState start_playback(std::size_t frames, std::span<const float> slices, std::uint8_t note,
                             float start_fraction, float end_fraction, PlayMode mode,
                             bool reverse) {
  const auto length = static_cast<double>(frames);
  double start = 0.0;
  double end = 0.0;
  const std::size_t m = slices.size();
  if (mode == PlayMode::Slice && m > 0) {
    std::size_t index = note >= kFirstSliceNote ? note - kFirstSliceNote : 0u;
    // Notes past the last slice wrap round: with 4 slices, note 53 gives 5, then slice 1.
    if (index >= m) index %= m;
    start = static_cast<double>(slices[index]) * length;
    end = index + 1 < m ? static_cast<double>(slices[index + 1]) * length : length;
  } else {
    start = static_cast<double>(clamp_nan_low(start_fraction, 0.0f, 0.99f)) * length;
    end = static_cast<double>(clamp_nan_low(end_fraction, start_fraction + 0.01f, 1.0f)) * length;
  }
  // A short region grows to 64 frames, but the sample's end has the last word.
  end = std::min(std::max(end, start + kMinRegionFrames), length);
  return {reverse ? std::max(end - 1.0, start) : start, start, end};
}

PlaybackSetup playback_setup(const PlaybackSettings& settings, const PlaybackState& state,
                             float source_rate) {
  PlaybackSetup s;
  s.start = state.start;
  s.end = state.end;
  s.loop = settings.loop;
  s.reverse = settings.reverse;
  if (s.loop && settings.loop_xfade > 0.1f) {
    const double length = std::max(state.end - state.start, 1.0);
    // Milliseconds to frames: 5 ms at 44100 Hz is 220.5. The quarter cap keeps the fade zones at
    // the two ends apart.
    const double x = std::min(
        static_cast<double>(source_rate) * static_cast<double>(settings.loop_xfade) * 0.001,
        length * 0.25);
    if (x >= 2.0) {
      s.crossfade = true;
      s.crossfade_length = x;
      s.crossfade_from = state.end - x;
      s.crossfade_until = state.start + x;
    }
  }
  return s;
}

}  // namespace zelvo::dsp
