#pragma once

#include "dsp/converter.h"
#include "dsp/voice_context.h"

namespace zelvo::test {

// The context of a fresh instance at `rate`, with its derived values filled in
// as the audio callback does.
inline dsp::VoiceContext context_at(float rate) {
  dsp::VoiceContext c;
  c.sample_rate = rate;
  c.converter.led_coefficient = dsp::led_coefficient_for(rate);
  return c;
}

// A context whose converter passes frames through unchanged (Clean, 24 bits,
// no rate reduction, no LED filter), so tests see the playback itself.
inline dsp::VoiceContext transparent_context(float rate) {
  dsp::VoiceContext c = context_at(rate);
  c.converter.dac = dsp::DacProfile::Clean;
  c.converter.bits = 24.0f;
  c.converter.rate = 44100.0f;
  c.converter.led = false;
  return c;
}

}  // namespace zelvo::test
