// Eight sounding voices rendered through render_voice_run at 48 kHz in 256-frame
// blocks, split into the 32-sample runs that the audio callback uses (and, for
// comparison, whole-block runs), in three set-ups: the defaults, the heaviest
// chain and the lightest one.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dsp/converter.h"
#include "dsp/voice.h"
#include "instrument/sample_source.h"
#include "sample/sample_data.h"

namespace {

using namespace zelvo::dsp;
using namespace zelvo::instrument;
using namespace zelvo::sample;

constexpr float kEngineRate = 48000.0f;
constexpr std::size_t kVoices = 8;
constexpr std::size_t kBlock = 256;

// Ten seconds of two detuned tones with a little noise, at 44.1 kHz.
const SampleData& test_sample() {
  static const SampleData sample = [] {
    constexpr std::size_t frames = 441000;
    std::vector<float> left(frames), right(frames);
    std::uint32_t noise = 1;
    for (std::size_t i = 0; i < frames; ++i) {
      noise = noise * 1664525u + 1013904223u;
      const float n = static_cast<float>(noise >> 8) / 16777216.0f - 0.5f;
      const auto t = static_cast<double>(i) / 44100.0;
      left[i] = 0.5f * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 220.0 * t)) + 0.05f * n;
      right[i] =
          0.5f * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 331.0 * t)) + 0.05f * n;
    }
    return SampleData("bench", std::nullopt, 44100.0f, std::move(left), std::move(right));
  }();
  return sample;
}

enum class Setup { Defaults, Heaviest, Lightest };

VoiceContext context_for(Setup setup) {
  VoiceContext c;
  c.sample_rate = kEngineRate;
  c.converter.led_coefficient = led_coefficient_for(kEngineRate);
  switch (setup) {
    case Setup::Defaults:  // Amiga 500, 8 bit, 22050 Hz, LED on, LP 20 kHz (off), no stretch
      break;
    case Setup::Heaviest:  // stretch with jitter, velocity-tracked BP, MPC-60 with LED, loop
      c.stretch.on = true;
      c.stretch.jitter = 0.5f;
      c.filter.vel_to_filter = 1.0f;
      c.filter.mode = FilterMode::BP;
      c.filter.cutoff = 2000.0f;
      c.filter.resonance = 0.7f;
      c.converter.dac = DacProfile::Mpc60;
      c.playback.loop = true;
      break;
    case Setup::Lightest:  // Clean, 24 bit, 44.1 kHz, LED off
      c.converter.dac = DacProfile::Clean;
      c.converter.bits = 24.0f;
      c.converter.rate = 44100.0f;
      c.converter.led = false;
      break;
  }
  c.filter.shared =
      shared_filter_coefficients(c.filter.mode, c.filter.cutoff, c.filter.resonance, c.sample_rate);
  return c;
}

void start(Voice& voice, std::size_t index, std::uint64_t counter, const SourceView& source,
           bool reverse) {
  const auto note = static_cast<std::uint8_t>(48 + 3 * index);
  start_voice(voice, source,
              {.note = note,
               .velocity = 0.6f + 0.05f * static_cast<float>(index),
               .counter = counter,
               .reverse = reverse});
}

void render_voices(benchmark::State& state, Setup setup) {
  const std::size_t run = static_cast<std::size_t>(state.range(0));
  const SourceView sample = sample_source(test_sample());
  const VoiceContext context = context_for(setup);
  const bool reverse = context.playback.reverse;
  std::array<Voice, kVoices> voices{};
  std::uint64_t counter = 0;
  for (std::size_t v = 0; v < kVoices; ++v) start(voices[v], v, ++counter, sample, reverse);
  const std::vector<float> tune(kBlock, 0.0f);
  std::vector<float> left(kBlock), right(kBlock);

  for (auto _ : state) {
    std::fill(left.begin(), left.end(), 0.0f);
    std::fill(right.begin(), right.end(), 0.0f);
    for (std::size_t first = 0; first < kBlock; first += run) {
      for (std::size_t v = 0; v < kVoices; ++v) {
        // Without loop a voice reaches the end of the ten seconds now and then.
        if (!voices[v].active) start(voices[v], v, ++counter, sample, reverse);
        render_voice_run(voices[v], sample, context, tune.data() + first, run, left.data() + first,
                         right.data() + first);
      }
    }
    benchmark::DoNotOptimize(left.data());
    benchmark::DoNotOptimize(right.data());
    benchmark::ClobberMemory();
  }
  const auto voice_samples = static_cast<double>(state.iterations() * kVoices * kBlock);
  state.SetItemsProcessed(static_cast<std::int64_t>(voice_samples));
  // Printed in seconds with an SI prefix ("12.3n" is 12.3 ns).
  state.counters["per_voice_sample"] =
      benchmark::Counter(voice_samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Seconds of 8-voice audio at 48 kHz rendered per second.
  state.counters["realtime_x"] = benchmark::Counter(
      voice_samples / (static_cast<double>(kVoices) * kEngineRate), benchmark::Counter::kIsRate);
}

void BM_VoicesDefaults(benchmark::State& state) { render_voices(state, Setup::Defaults); }
void BM_VoicesHeaviest(benchmark::State& state) { render_voices(state, Setup::Heaviest); }
void BM_VoicesLightest(benchmark::State& state) { render_voices(state, Setup::Lightest); }

// With --benchmark_repetitions the fastest repetition is reported as well: on a
// shared machine it is the figure least disturbed by other work.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_VoicesDefaults)->Arg(32)->Arg(256)->ComputeStatistics("min", fastest);
BENCHMARK(BM_VoicesHeaviest)->Arg(32)->Arg(256)->ComputeStatistics("min", fastest);
BENCHMARK(BM_VoicesLightest)->Arg(32)->Arg(256)->ComputeStatistics("min", fastest);

}  // namespace

BENCHMARK_MAIN();
