#pragma once

#include "dsp/modes.h"

namespace zelvo {

// The per-block parameter snapshot handed to every voice. The audio callback
// refreshes `tune` and `bend` every sample and the filter fields every 32 samples.
struct VoiceContext {
  float sample_rate = 44100.0f;  // engine rate, at least 8000 Hz
  float loop_xfade = 5.0f;       // ms
  float glide = 0.0f;            // s
  float tune = 0.0f;             // semitones, smoothed
  float bend = 0.0f;             // semitones
  float speed = 0.5f;
  float grain = 45.0f;  // ms
  float jitter = 0.0f;  // 0..1
  float bits = 8.0f;
  float rate = 22050.0f;  // Hz, the emulated converter's rate
  float led_coefficient = 0.0f;
  float cutoff = 20000.0f;  // effective cutoff, Hz
  float resonance = 0.1f;
  float vel_to_filter = 0.0f;
  float a1 = 0.0f;
  float a2 = 0.0f;
  float a3 = 0.0f;
  float k = 2.0f;
  float attack = 0.002f;  // s
  float decay = 0.25f;    // s
  float sustain = 0.85f;  // 0..1
  float release = 0.08f;  // s
  DacProfile dac = DacProfile::Amiga500;
  FilterMode filter_mode = FilterMode::LP;
  PlayMode play_mode = PlayMode::Chromatic;
  bool loop_on = false;
  bool reverse = false;
  bool stretch = false;
  bool led = true;
  bool filter_on = false;
};

}  // namespace zelvo
