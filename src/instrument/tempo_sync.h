#pragma once

#include <cstddef>
#include <optional>

#include "instrument/sampler_params.h"

namespace zelvo::instrument {

// The tempo the instrument plays at when the host gives none.
inline constexpr double kDefaultTempo = 120.0;

// A host's tempo in beats per minute as the engine takes it: a positive finite
// number as it is, anything else (none, 0, negative, NaN, infinite) as 120.
double usable_tempo(std::optional<double> bpm);

// How long the region from `start_fraction` to `end_fraction` of a sample of
// `frames` frames at `sample_rate` lasts at its own speed, in seconds: the region
// a note plays outside Slice mode.
double region_seconds(std::size_t frames, float sample_rate, float start_fraction,
                      float end_fraction);

// The stretch speed at which a region of `seconds` lasts `beats` beats at `tempo`:
// seconds x tempo / (60 x beats), within the stretch's speed range (and finite
// whatever it is given).
float synced_speed(double seconds, double tempo, int beats);

// The speed `sync` sets for a sample of `frames` at `sample_rate` over the current
// `start` and `end`, or nothing while it is off.
std::optional<float> sync_speed(const SamplerParams& params, std::size_t frames, float sample_rate,
                                double tempo);

}  // namespace zelvo::instrument
