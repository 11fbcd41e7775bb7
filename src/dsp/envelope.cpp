/*
 * Turns envelope times in seconds into the level steps that step_envelope applies per sample.
 */
#include "dsp/envelope.h"

#include <algorithm>

namespace zelvo::dsp {

EnvelopeRates envelope_rates(const EnvelopeSettings& settings, float sample_rate) {
  const float sr = sample_rate;
  EnvelopeRates rates;
  rates.attack_step = 1.0f / (std::max(settings.attack, 0.001f) * sr);
  rates.decay_step = (1.0f - settings.sustain) / (std::max(settings.decay, 0.005f) * sr);
  rates.sustain = settings.sustain;
  // Sized for a fall from 1, so a release from 0.5 takes about half the set time.
  rates.release_step = 1.0f / (std::max(settings.release, 0.005f) * sr);
  rates.choke_step = 1.0f / std::max(sr * 0.003f, 1.0f);
  return rates;
}

}  // namespace zelvo::dsp
