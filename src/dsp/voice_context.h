#pragma once

#include "dsp/converter.h"
#include "dsp/envelope.h"
#include "dsp/filter.h"
#include "dsp/modes.h"
#include "dsp/playback.h"
#include "dsp/time_stretch.h"

namespace zelvo::dsp {

// The per-block parameter snapshot handed to every voice: the settings of each
// stage and what the voice itself reads. The audio callback refreshes `tune` and
// `bend` every sample and the filter's cutoff, resonance and shared coefficients
// every 32 samples.
struct VoiceContext {
  float sample_rate = 44100.0f;  // engine rate, at least 8000 Hz
  float glide = 0.0f;            // s
  float tune = 0.0f;             // semitones, smoothed
  float bend = 0.0f;             // semitones
  PlayMode play_mode = PlayMode::Chromatic;
  PlaybackSettings playback;
  StretchSettings stretch;
  ConverterSettings converter;
  FilterSettings filter;
  EnvelopeSettings envelope;
};

}  // namespace zelvo::dsp
