// Loading a 60-second stereo 192 kHz file in the background: how long destroying
// the instance waits for a load in flight (at several points of the load), and what
// 50 quick state loads of a project naming that file cost.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_fixtures.h"
#include "instrument/sampler_engine.h"
#include "instrument/sampler_state.h"
#include "params/json_text.h"
#include "sample/decode.h"

namespace {

using zelvo::test::AudioFormat;
using Clock = std::chrono::steady_clock;

constexpr int kRate = 192000;
constexpr int kChannels = 2;
constexpr std::size_t kFrames = 60 * kRate;

// The WAV and FLAC files, written once on first use and removed at exit.
const std::filesystem::path& fixture_path(AudioFormat format) {
  constexpr AudioFormat kFormats[] = {AudioFormat::Wav, AudioFormat::Flac};
  static const auto paths = zelvo::bench::write_fixtures(
      "large", kFormats, kRate, kChannels, zelvo::test::make_tones(kFrames, kChannels, kRate));
  return paths.at(format);
}

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The destructor's wait, with the load destroyed `delay` ms after it was queued;
// the counter `worst_ms` is the longest wait of all iterations.
void destroy_during_load(benchmark::State& state, AudioFormat format) {
  const auto& path = fixture_path(format);
  const auto delay = std::chrono::milliseconds(state.range(0));
  double worst = 0.0;
  for (auto _ : state) {
    auto engine = std::make_unique<zelvo::instrument::SamplerEngine>();
    engine->initialize(48000.0f, 512);
    engine->loads().load(path);
    std::this_thread::sleep_for(delay);
    const Clock::time_point start = Clock::now();
    engine.reset();
    const double waited = milliseconds_since(start);
    worst = std::max(worst, waited);
    state.SetIterationTime(waited / 1000.0);
  }
  state.counters["worst_ms"] = worst;
}

long peak_resident_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// 50 quick state loads of a project naming the WAV, as a host switching projects:
// decodes at once at most (peak_decodes), how many began decoding, the peak
// resident memory above the start, and the time until the last one landed.
void fifty_state_loads(benchmark::State& state) {
  const auto& path = fixture_path(AudioFormat::Wav);
  const std::string project = R"({"fields":{"sample-path":)" +
                              zelvo::params::json_quote(zelvo::params::json_quote(path.string())) +
                              "}}";
  std::atomic<int> running{0};
  std::atomic<int> peak{0};
  std::atomic<int> started{0};
  double peak_mib = 0.0;
  for (auto _ : state) {
    zelvo::instrument::SamplerEngine engine;
    engine.initialize(48000.0f, 512);
    engine.loads().set_decoder([&](const std::filesystem::path& file, std::stop_token stop) {
      started.fetch_add(1);
      const int now = running.fetch_add(1) + 1;
      int seen = peak.load();
      while (now > seen && !peak.compare_exchange_weak(seen, now)) {
      }
      auto result = zelvo::sample::decode_sample_file(file, stop);
      running.fetch_sub(1);
      return result;
    });
    // Resets the peak resident size to the current one (Linux).
    std::ofstream("/proc/self/clear_refs") << "5";
    const long base = peak_resident_kib();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < 50; ++i) zelvo::instrument::load_state(engine, project);
    engine.loads().wait_until_idle();
    state.SetIterationTime(milliseconds_since(start) / 1000.0);
    peak_mib = std::max(peak_mib, static_cast<double>(peak_resident_kib() - base) / 1024.0);
  }
  state.counters["peak_decodes"] = peak.load();
  state.counters["decodes_begun"] =
      benchmark::Counter(started.load(), benchmark::Counter::kAvgIterations);
  state.counters["peak_extra_MiB"] = peak_mib;
}

}  // namespace

BENCHMARK_CAPTURE(destroy_during_load, Wav, AudioFormat::Wav)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Arg(0)
    ->Arg(2)
    ->Arg(10)
    ->Arg(30)
    ->Arg(60)
    ->Arg(100)
    ->Arg(150)
    ->Arg(250)
    ->Iterations(10);
BENCHMARK_CAPTURE(destroy_during_load, Flac, AudioFormat::Flac)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Arg(0)
    ->Arg(2)
    ->Arg(10)
    ->Arg(50)
    ->Arg(150)
    ->Arg(300)
    ->Arg(600)
    ->Arg(900)
    ->Iterations(10);
BENCHMARK(fifty_state_loads)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
