// State loads of hostile states (and a plain one) through both formats, as a host
// hands them to the built plug-in: how long the plug-in's stream loop takes to read
// the bytes, how long reading them as a state takes (the same code, in-process),
// how long the engine lock is held (the longest run of silent blocks an audio
// thread hears that plays a note in every block while the load runs) and the peak
// memory of the load. Targets: the lock under 1 ms, the parse within 2x the read,
// the plug-in's peak under 4x the state's size.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "hosts/instrument_drivers.h"
#include "instrument/sampler_engine.h"
#include "instrument/sampler_state.h"
#include "params/state_stream.h"

namespace {

using Clock = std::chrono::steady_clock;
using zelvo::test::Way;

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string in_field(const char* key, const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return std::string(R"({"fields":{")") + key + R"(":")" + escaped + R"("}})";
}

std::string unknown_parameters(int count) {
  std::string text = R"({"params":{)";
  char member[16];
  for (int i = 0; i < count; ++i) {
    std::snprintf(member, sizeof member, "\"%07d\":0,", i);
    text += member;
  }
  text.back() = '}';
  return text + "}";
}

constexpr std::size_t kCap = zelvo::params::kMaxStateBytes;

struct HostileState {
  const char* name;
  std::string (*make)();
};

const HostileState kStates[] = {
    {"plain", [] { return zelvo::instrument::save_state(zelvo::instrument::SamplerEngine()); }},
    {"8M_brackets_in_editor_state",
     [] { return in_field("editor-state", std::string(8 << 20, '[')); }},
    {"64MiB_of_brackets", [] { return std::string(kCap, '['); }},
    {"5M_unknown_parameters", [] { return unknown_parameters(5'000'000); }},
    {"64MiB_sample_path",
     [] { return in_field("sample-path", "\"" + std::string(kCap - 32, 'a') + "\""); }},
    // Two-byte characters all through: the reader's slowest text.
    {"64MiB_of_e_acute_in_a_field",
     [] {
       std::string text;
       for (std::size_t i = 0; i + 64 < kCap; i += 2) text += "\xC3\xA9";
       return in_field("notes", text);
     }},
};

long status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  }
  return 0;
}

// The plug-ins' stream loop over the bytes, as a host's stream hands them out.
double read_ms(const std::string& text) {
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    std::size_t at = 0;
    const Clock::time_point start = Clock::now();
    const auto read = zelvo::params::read_state_stream([&](char* buffer, std::size_t size) {
      const std::size_t got = text.copy(buffer, size, at);
      at += got;
      return static_cast<std::int64_t>(got);
    });
    best = std::min(best, milliseconds_since(start));
    benchmark::DoNotOptimize(read);
  }
  return best;
}

double parse_ms(const std::string& text) {
  const zelvo::instrument::SamplerEngine engine;
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    const Clock::time_point start = Clock::now();
    auto parsed = zelvo::instrument::parse_state(*engine.params(), text);
    best = std::min(best, milliseconds_since(start));
    benchmark::DoNotOptimize(parsed);
  }
  return best;
}

// A note in every block, blocks back to back: a block is silent only when it met
// the engine lock. Keeps the longest silence seen while `listening`.
class AudioProbe {
 public:
  explicit AudioProbe(zelvo::test::InstrumentDriver& driver)
      : thread_([this, &driver] { run(driver); }) {}
  ~AudioProbe() {
    stop_ = true;
    thread_.join();
  }
  void listen(bool on) { listening_ = on; }
  double longest_silence_us() const { return static_cast<double>(longest_ns_.load()) / 1000.0; }

 private:
  void run(zelvo::test::InstrumentDriver& driver) {
    std::vector<float> left(256), right(256);
    const zelvo::test::HostBlock block{256, {{zelvo::test::HostEvent::Kind::NoteOn, 0, 60, 1.0f}}};
    Clock::time_point silent_since{};
    bool silent = false;
    while (!stop_) {
      const bool listening = listening_;
      const Clock::time_point start = Clock::now();
      driver.render(block, left.data(), right.data());
      const bool sounded = std::any_of(left.begin(), left.end(), [](float v) { return v != 0.0f; });
      if (!listening || sounded) {
        silent = false;
        continue;
      }
      if (!std::exchange(silent, true)) silent_since = start;
      const auto ns =
          std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - silent_since);
      longest_ns_ = std::max<std::int64_t>(longest_ns_.load(), ns.count());
    }
  }

  std::atomic<bool> stop_{false};
  std::atomic<bool> listening_{false};
  std::atomic<std::int64_t> longest_ns_{0};
  std::thread thread_;
};

void state_load(benchmark::State& state, const HostileState* hostile, Way way) {
  const std::string text = hostile->make();
  const double read = read_ms(text);
  const double parse = parse_ms(text);
  auto driver = zelvo::test::make_driver(way);
  if (!driver->created() || !driver->activate(48000.0, 256)) {
    state.SkipWithError("no plug-in");
    return;
  }
  double peak_mib = 0.0;
  double lock_us = 0.0;
  {
    AudioProbe probe(*driver);
    for (auto _ : state) {
      std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts from now
      const long base_kib = status_kib("VmHWM:");
      probe.listen(true);
      const Clock::time_point start = Clock::now();
      benchmark::DoNotOptimize(driver->load_state(text));
      state.SetIterationTime(milliseconds_since(start) / 1000.0);
      probe.listen(false);
      peak_mib = std::max(peak_mib, static_cast<double>(status_kib("VmHWM:") - base_kib) / 1024.0);
    }
    lock_us = probe.longest_silence_us();
  }
  const double size_mib = static_cast<double>(text.size()) / (1 << 20);
  state.counters["size_MiB"] = size_mib;
  state.counters["read_ms"] = read;
  state.counters["parse_ms"] = parse;
  state.counters["parse_per_read"] = parse / read;
  state.counters["lock_us"] = lock_us;
  state.counters["peak_MiB"] = peak_mib;
  // The test host copies the state before it hands it over: that copy is the host's.
  state.counters["plugin_peak_per_size"] = (peak_mib - size_mib) / size_mib;
}

void register_all() {
  for (const HostileState& hostile : kStates) {
    for (const Way way : {Way::ClapNotes, Way::Vst3}) {
      const std::string name =
          std::string("state_load/") + hostile.name + "/" + zelvo::test::way_name(way);
      benchmark::RegisterBenchmark(name.c_str(), state_load, &hostile, way)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(5);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  register_all();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
