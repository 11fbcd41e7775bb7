#include "dsp/envelope.h"

#include <algorithm>

namespace zelvo {

EnvelopeRates envelope_rates(const VoiceContext& context) {
  const float sr = context.sample_rate;
  EnvelopeRates rates;
  rates.attack_step = 1.0f / (std::max(context.attack, 0.001f) * sr);
  rates.decay_step = (1.0f - context.sustain) / (std::max(context.decay, 0.005f) * sr);
  rates.sustain = context.sustain;
  rates.release_step = 1.0f / (std::max(context.release, 0.005f) * sr);
  rates.choke_step = 1.0f / std::max(sr * 0.003f, 1.0f);
  return rates;
}

}  // namespace zelvo
