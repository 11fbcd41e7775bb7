/*
 * Works out the stretch speed at which a sample's region fills a set number of beats. sync_speed
 * measures the region with region_seconds and hands the result to synced_speed; usable_tempo is
 * called by neither, so they take the tempo as given.
 */
#include "instrument/tempo_sync.h"

#include <cmath>

#include "dsp/clamp.h"
#include "dsp/playback.h"
#include "dsp/time_stretch.h"

namespace zelvo::instrument {

using dsp::PlayMode;
using dsp::clamp_nan_low;
using dsp::kMaxStretchSpeed;
using dsp::kMinStretchSpeed;
using dsp::start_playback;

double usable_tempo(std::optional<double> bpm) {
  return bpm && std::isfinite(*bpm) && *bpm > 0.0 ? *bpm : kDefaultTempo;
}

double region_seconds(std::size_t frames, float sample_rate, float start_fraction,
                      float end_fraction) {
  // Written as a negated "greater than" so that a NaN rate gives 0 as well.
  if (frames < 2 || !(sample_rate > 0.0f)) return 0.0;
  const dsp::PlaybackState region =
      start_playback(frames, {}, 60, start_fraction, end_fraction, PlayMode::Chromatic, false);
  return (region.end - region.start) / static_cast<double>(sample_rate);
}

float synced_speed(double seconds, double tempo, int beats) {
  // 2 seconds at 120 bpm over 8 beats: 2 x 120 / (60 x 8) = 0.5, before the range is applied.
  const double speed = seconds * tempo / (60.0 * static_cast<double>(beats));
  return static_cast<float>(clamp_nan_low(speed, static_cast<double>(kMinStretchSpeed),
                                          static_cast<double>(kMaxStretchSpeed)));
}

std::optional<float> sync_speed(const SamplerParams& params, std::size_t frames, float sample_rate,
                                double tempo) {
  const int beats = params.sync_beats_value();
  if (beats == 0) return std::nullopt;
  return synced_speed(region_seconds(frames, sample_rate, params.start.value(), params.end.value()),
                      tempo, beats);
}

}  // namespace zelvo::instrument
