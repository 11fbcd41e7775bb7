#pragma once

#include <cstdint>

#include "dsp/inline.h"

namespace zelvo::dsp {

enum class EnvelopeStage : std::uint8_t {
  Idle = 0,
  Attack = 1,
  Decay = 2,
  Sustain = 3,
  Release = 4,
  Choke = 5
};

// The envelope's part of the block snapshot.
struct EnvelopeSettings {
  float attack = 0.002f;  // s
  float decay = 0.25f;    // s
  float sustain = 0.85f;  // 0..1
  float release = 0.08f;  // s
};

// What a voice keeps of its envelope between samples.
struct EnvelopeState {
  float level = 0.0f;
  EnvelopeStage stage = EnvelopeStage::Idle;
};

// Per-sample level steps of the linear envelope; they depend on the settings only.
struct EnvelopeRates {
  float attack_step = 0.0f;
  float decay_step = 0.0f;
  float sustain = 0.0f;
  float release_step = 0.0f;
  float choke_step = 0.0f;
};

EnvelopeRates envelope_rates(const EnvelopeSettings& settings, float sample_rate);

// One envelope step. False when the voice falls silent in this sample: it was
// Idle, or a release or choke fade reached the floor (the stage is then Idle);
// the caller clears `active`.
ZELVO_INLINE bool step_envelope(EnvelopeState& e, const EnvelopeRates& rates) {
  constexpr float kSilence = 0.0001f;
  switch (e.stage) {
    case EnvelopeStage::Sustain:
      e.level = rates.sustain;
      return true;
    case EnvelopeStage::Attack:
      e.level += rates.attack_step;
      if (e.level >= 1.0f) {
        e.level = 1.0f;
        e.stage = EnvelopeStage::Decay;
      }
      return true;
    case EnvelopeStage::Decay:
      e.level -= rates.decay_step;
      if (e.level <= rates.sustain) {
        e.level = rates.sustain;
        e.stage = EnvelopeStage::Sustain;
      }
      return true;
    case EnvelopeStage::Release:
    case EnvelopeStage::Choke:
      e.level -= e.stage == EnvelopeStage::Release ? rates.release_step : rates.choke_step;
      if (e.level <= kSilence) {
        e.level = 0.0f;
        e.stage = EnvelopeStage::Idle;
        return false;
      }
      return true;
    case EnvelopeStage::Idle:
    default:  // a stage byte outside the enumeration counts as Idle
      return false;
  }
}

}  // namespace zelvo::dsp
