// The audio callback at 48 kHz in 256-frame blocks, with N sounding voices, in
// four set-ups. Counters: real-time factor (seconds of audio per second of CPU,
// one instance, one core) and the cost per voice-sample.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "instrument/sampler_engine.h"

namespace {

using zelvo::instrument::SamplerParams;
using zelvo::instrument::SamplerEngine;

constexpr float kRate = 48000.0f;
constexpr std::size_t kBlock = 256;

// Twenty seconds at 44.1 kHz while the engine runs at 48 kHz, so the sample's own rate never
// matches the output rate. Each channel carries a different pitch, which keeps left and right from
// being identical data.
zelvo::sample::SharedSample long_tone() {
  const std::size_t frames = 44100 * 20;
  std::vector<float> left(frames), right(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const auto t = static_cast<float>(i) / 44100.0f;
    left[i] = 0.4f * std::sin(2.0f * 3.14159265f * 220.0f * t);
    right[i] = 0.4f * std::sin(2.0f * 3.14159265f * 330.0f * t);
  }
  return std::make_shared<const zelvo::sample::SampleData>("tone.wav", std::nullopt, 44100.0f,
                                                           std::move(left), std::move(right));
}

enum class Setup { Defaults, Heaviest, Clean, Synced };

// Sets only what differs from the parameters' initial values, so it expects a freshly made engine:
// values left by an earlier set-up would not be put back.
void configure(SamplerParams& p, Setup setup) {
  switch (setup) {
    case Setup::Defaults:
      break;
    case Setup::Heaviest:
      p.stretch.set_plain(1.0f);
      p.jitter.set_plain(0.5f);
      p.vel_flt.set_plain(1.0f);
      p.flt_mode.set_plain(static_cast<float>(zelvo::dsp::FilterMode::BP));
      p.cutoff.set_plain(2000.0f);
      p.res.set_plain(0.7f);
      p.dac.set_plain(static_cast<float>(zelvo::dsp::DacProfile::Mpc60));
      p.led.set_plain(1.0f);
      p.loop.set_plain(1.0f);
      break;
    case Setup::Clean:
      p.dac.set_plain(static_cast<float>(zelvo::dsp::DacProfile::Clean));
      p.bits.set_plain(24.0f);
      p.rate.set_plain(44100.0f);
      p.led.set_plain(0.0f);
      break;
    case Setup::Synced:
      // The defaults with the loop synced to 4 beats (the stretch implied); the host's
      // tempo changes with every block.
      p.sync.set_plain(3.0f);
      p.loop.set_plain(1.0f);
      break;
  }
  // Comes after the switch so that the jump applies to the values just set; otherwise the first
  // measured blocks could still be gliding towards them.
  for (zelvo::params::FloatParam* s : p.smoothed()) s->request_smoother_jump();
}

void run(benchmark::State& state, Setup setup) {
  const auto voices = static_cast<std::size_t>(state.range(0));
  SamplerEngine plugin;
  plugin.initialize(kRate, kBlock);
  plugin.slot()->publish(long_tone());
  configure(*plugin.params(), setup);
  std::vector<float> left(kBlock), right(kBlock);
  float* channels[2] = {left.data(), right.data()};
  std::vector<zelvo::params::NoteEvent> events;
  // Reserved up front so that adding notes in the timed loop need not allocate.
  events.reserve(zelvo::instrument::kVoiceCount);

  // Tops up by count, so voices that ended are replaced before the next block. With 8 wanted and 6
  // sounding, n runs over 6 and 7: keys 66 and 67 at velocities 0.78 and 0.86. With enough
  // sounding, the list is left empty and no old note is sent twice.
  const auto keep_voices_sounding = [&] {
    events.clear();
    for (std::size_t n = plugin.sounding_voices(); n < voices; ++n) {
      const float velocity = 0.3f + 0.08f * static_cast<float>(n);
      events.push_back(
          zelvo::params::NoteEvent::note_on(0, static_cast<std::uint8_t>(60 + n), velocity));
    }
  };
  keep_voices_sounding();
  // The first notes start in this untimed block, so the loop measures voices already under way.
  plugin.process(channels, 2, kBlock, events);

  double tempo = 120.0;
  for (auto _ : state) {
    keep_voices_sounding();
    // The first timed block gets 140, the next 120, and so on.
    if (setup == Setup::Synced) plugin.set_tempo(tempo = tempo == 120.0 ? 140.0 : 120.0);
    plugin.process(channels, 2, kBlock, events);
    benchmark::DoNotOptimize(left.data());
    benchmark::ClobberMemory();
  }
  const double blocks = static_cast<double>(state.iterations());
  // One block is 256 / 48000 s, about 5.33 ms of audio; 1000 blocks in 0.05 s of CPU give about
  // 107.
  state.counters["realtime_x"] =
      benchmark::Counter(blocks * kBlock / kRate, benchmark::Counter::kIsRate);
  // Without voices the inverted rate would divide by zero.
  if (voices > 0) {
    // Printed in seconds with an SI prefix ("12.3n" is 12.3 ns).
    state.counters["per_voice_sample"] =
        benchmark::Counter(blocks * kBlock * static_cast<double>(voices),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
}

void BM_Process_Defaults(benchmark::State& state) { run(state, Setup::Defaults); }
void BM_Process_Heaviest(benchmark::State& state) { run(state, Setup::Heaviest); }
void BM_Process_Clean(benchmark::State& state) { run(state, Setup::Clean); }
void BM_Process_Synced(benchmark::State& state) { run(state, Setup::Synced); }

// Zero voices shows what a block costs before any note plays.
BENCHMARK(BM_Process_Defaults)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(8);
BENCHMARK(BM_Process_Heaviest)->Arg(1)->Arg(8);
BENCHMARK(BM_Process_Clean)->Arg(1)->Arg(8);
BENCHMARK(BM_Process_Synced)->Arg(0)->Arg(1)->Arg(8);

}  // namespace

BENCHMARK_MAIN();
