#include "sample/builtin_sample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace zelvo::sample {
namespace {

// One voice of the stab: a detuned sawtooth over a sine an octave lower.
struct TonePair {
  float saw_hz;
  float detune;      // multiplies after t * saw_hz, as t * f * detune
  float sine_omega;  // rad/s
};

// A C minor voicing (C, G, A#, D, D#), widened by slight detuning.
constexpr std::array<TonePair, 5> kPairs = {{
    {130.81f, 0.995f, 410.95175f},
    {196.0f, 0.9975f, 615.7522f},
    {233.08f, 1.0f, 732.24243f},
    {293.66f, 1.0025f, 922.5601f},
    {311.13f, 1.005f, 977.4438f},
}};

// Pairs A, C and E lean left, B and D right.
constexpr std::array<float, 5> kLeftWeights = {1.0f, 0.85f, 1.0f, 0.85f, 1.0f};
constexpr std::array<float, 5> kRightWeights = {0.85f, 1.0f, 0.85f, 1.0f, 0.85f};

float tone_pair(const TonePair& pair, float t) {
  const float saw = 2.0f * std::fmod(t * pair.saw_hz * pair.detune, 1.0f) - 1.0f;
  return 0.45f * saw + 0.25f * std::sin(pair.sine_omega * t);
}

float mix(const std::array<float, 5>& tones, const std::array<float, 5>& weights) {
  float sum = tones[0] * weights[0];
  for (std::size_t i = 1; i < tones.size(); ++i) sum += weights[i] * tones[i];
  return sum;
}

}  // namespace

SampleData make_builtin_sample() {
  constexpr std::size_t frames = kBuiltinSampleFrames;
  std::vector<float> left(frames);
  std::vector<float> right(frames);
  for (std::size_t n = 0; n < frames; ++n) {
    const float t = static_cast<float>(n) / kBuiltinSampleRate;
    std::array<float, 5> tones{};
    for (std::size_t p = 0; p < kPairs.size(); ++p) tones[p] = tone_pair(kPairs[p], t);
    // Starts at exactly 0, rises within a few ms and decays over the rest.
    const float envelope = std::exp(-4.2f * t) * (1.0f - std::exp(-250.0f * t));
    left[n] = std::clamp(0.28f * mix(tones, kLeftWeights) * envelope, -1.0f, 1.0f);
    right[n] = std::clamp(0.28f * mix(tones, kRightWeights) * envelope, -1.0f, 1.0f);
  }
  return SampleData(kBuiltinSampleName, std::nullopt, kBuiltinSampleRate, std::move(left),
                    std::move(right));
}

}  // namespace zelvo::sample
