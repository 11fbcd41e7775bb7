#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "dsp/clamp.h"
#include "dsp/inline.h"
#include "dsp/modes.h"
#include "dsp/stereo_pair.h"

namespace zelvo::dsp {

// Plain playback's part of the block snapshot.
struct PlaybackSettings {
  float loop_xfade = 5.0f;  // ms
  bool loop = false;
  bool reverse = false;
};

// What a voice keeps of its playback: the read position and the region
// [start, end) it plays, in frames.
struct PlaybackState {
  double position = 0.0;
  double start = 0.0;
  double end = 0.0;
};

// The region a note plays of a sample of `frames` (at least 2) frames: its
// slice in Slice mode when there are slices, else the start and end fractions.
// The position starts at the region's start, or a frame before its end in reverse.
PlaybackState start_playback(std::size_t frames, std::span<const float> slices, std::uint8_t note,
                             float start_fraction, float end_fraction, PlayMode mode, bool reverse);

// Plain playback's values for one voice over one run.
struct PlaybackSetup {
  double start = 0.0;
  double end = 0.0;
  bool loop = false;
  bool reverse = false;
  bool crossfade = false;
  double crossfade_length = 0.0;  // X, frames
  double crossfade_from = 0.0;    // end - X: the forward fade begins here
  double crossfade_until = 0.0;   // start + X: the reverse fade runs until here
};

PlaybackSetup playback_setup(const PlaybackSettings& settings, const PlaybackState& state,
                             float source_rate);

ZELVO_INLINE F32x2 crossfade(F32x2 a, F32x2 b, double d, double length) {
  const auto f = static_cast<float>(clamp_nan_low(d / length, 0.0, 1.0));
  return a * splat(1.0f - f) + b * splat(f);
}

// One sample of plain playback at step ratio r: read at the position (`read(p)`
// gives the source frame at p), fade over the loop seam, advance. Past the
// region without loop the voice ends after this sample (`active` is cleared).
template <typename Reader>
ZELVO_INLINE F32x2 read_plain(const Reader& read, double& position, bool& active,
                              const PlaybackSetup& s, double r) {
  F32x2 frame = read(position);
  if (s.crossfade) {
    if (!s.reverse) {
      if (position >= s.crossfade_from) {
        const double d = position - s.crossfade_from;
        frame = crossfade(frame, read(s.start + d), d, s.crossfade_length);
      }
    } else if (position <= s.crossfade_until) {
      const double d = s.crossfade_until - position;
      frame = crossfade(frame, read((s.end - 1.0) - d), d, s.crossfade_length);
    }
  }
  if (!s.reverse) {
    position += r;
    if (position >= s.end) {
      if (s.loop) {
        position = s.start;
      } else {
        active = false;
      }
    }
  } else {
    position -= r;
    if (position <= s.start) {
      if (s.loop) {
        position = std::max(s.end - 1.0, s.start);
      } else {
        active = false;
      }
    }
  }
  return frame;
}

}  // namespace zelvo::dsp
