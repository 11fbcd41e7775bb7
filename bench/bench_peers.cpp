// This instrument next to two other general-purpose samplers that Debian packages as
// LV2 plug-ins, on one workload: one 10-second stereo sample at 48 kHz, 8 held notes
// looping over the whole sample, a low-pass filter near 2 kHz where the sampler has
// one, 30 seconds rendered at 48 kHz in 256-frame blocks. Run it on one core:
//
//   taskset -c 2 build/bench/bench_peers [ROUNDS [NAME]]
//
// Each round renders the workload once with every sampler (or those whose name holds
// NAME, for callgrind), one after the other, each in a fresh instance; the table gives
// the median real-time factor (seconds of audio per second of the process's CPU time)
// and the ratios of this instrument's to the peers'. The output level shows that every
// sampler really played.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "bench_fixtures.h"
#include "instrument/sampler_engine.h"
#include "lv2_peer.h"
#include "sample/decode.h"

namespace {

using zelvo::bench::Lv2Peer;

constexpr int kRate = 48000;
constexpr std::uint32_t kBlock = 256;
constexpr int kSampleSeconds = 10;
constexpr int kRenderSeconds = 30;
constexpr std::size_t kBlocks = std::size_t{kRenderSeconds} * kRate / kBlock;
constexpr int kNotes = 8;
constexpr std::uint8_t kFirstKey = 60;
constexpr float kCutoff = 2000.0f;

std::uint8_t velocity_of(int note) { return static_cast<std::uint8_t>(60 + 6 * note); }

// Two detuned saws with a slow sweep of their mix, so that the filter has work.
std::filesystem::path write_sample() {
  const std::size_t frames = std::size_t{kSampleSeconds} * kRate;
  std::vector<float> interleaved(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double saw_a = 2.0 * std::fmod(110.0 * t, 1.0) - 1.0;
    const double saw_b = 2.0 * std::fmod(110.7 * t, 1.0) - 1.0;
    const double mix = 0.5 + 0.5 * std::sin(2.0 * 3.14159265358979 * 0.2 * t);
    interleaved[2 * i] = static_cast<float>(0.3 * (mix * saw_a + (1.0 - mix) * saw_b));
    interleaved[2 * i + 1] = static_cast<float>(0.3 * ((1.0 - mix) * saw_a + mix * saw_b));
  }
  const std::array formats{zelvo::test::AudioFormat::Wav};
  return zelvo::bench::write_fixtures("peers", formats, kRate, 2, interleaved)
      .at(zelvo::test::AudioFormat::Wav);
}

// One sampler set up with the sample, its notes to be started with the next block.
struct Renderer {
  std::function<void(float* left, float* right)> block;
  std::function<void()> start_notes;
};

enum class Setup { Defaults, Clean };

Renderer make_instrument(const std::filesystem::path& file, Setup setup) {
  auto decoded = zelvo::sample::decode_sample_file(file);
  if (const auto* error = std::get_if<zelvo::sample::DecodeError>(&decoded)) {
    std::fprintf(stderr, "cannot load %s: %s\n", file.string().c_str(), error->message.c_str());
    std::exit(1);
  }
  auto engine = std::make_shared<zelvo::instrument::SamplerEngine>();
  engine->initialize(static_cast<float>(kRate), kBlock);
  engine->slot()->publish(std::make_shared<const zelvo::sample::SampleData>(
      std::move(std::get<zelvo::sample::SampleData>(decoded))));
  auto& p = *engine->params();
  p.loop.set_plain(1.0f);
  p.flt_mode.set_plain(static_cast<float>(zelvo::dsp::FilterMode::LP));
  p.cutoff.set_plain(kCutoff);
  if (setup == Setup::Clean) {
    p.dac.set_plain(static_cast<float>(zelvo::dsp::DacProfile::Clean));
    p.bits.set_plain(24.0f);
    p.rate.set_plain(44100.0f);
    p.led.set_plain(0.0f);
  }
  for (zelvo::params::FloatParam* each : p.smoothed()) each->request_smoother_jump();

  auto events = std::make_shared<std::vector<zelvo::params::NoteEvent>>();
  events->reserve(kNotes);
  Renderer renderer;
  renderer.block = [engine, events](float* left, float* right) {
    float* channels[2] = {left, right};
    engine->process(channels, 2, kBlock, *events);
    events->clear();
  };
  renderer.start_notes = [events] {
    for (int n = 0; n < kNotes; ++n) {
      events->push_back(zelvo::params::NoteEvent::note_on(
          0, static_cast<std::uint8_t>(kFirstKey + n), velocity_of(n) / 127.0f));
    }
  };
  return renderer;
}

Renderer make_peer(const std::shared_ptr<Lv2Peer>& peer) {
  Renderer renderer;
  renderer.block = [peer](float* left, float* right) { peer->run(left, right, kBlock); };
  renderer.start_notes = [peer] {
    for (int n = 0; n < kNotes; ++n) {
      peer->note_on(static_cast<std::uint8_t>(kFirstKey + n), velocity_of(n));
    }
  };
  return renderer;
}

std::shared_ptr<Lv2Peer> load_peer(const char* uri) {
  auto peer = std::make_shared<Lv2Peer>(uri, kRate, kBlock);
  if (!peer->error().empty()) {
    std::fprintf(stderr, "%s\n", peer->error().c_str());
    std::exit(1);
  }
  return peer;
}

void require(bool found, const char* what) {
  if (!found) {
    std::fprintf(stderr, "the peer has no control %s\n", what);
    std::exit(1);
  }
}

// samplv1: the sample by patch:Set of its declared file parameter, the loop and the
// 12 dB low-pass of its first filter by control ports, its filter envelope and LFO
// (whose depths are 0 by default) off so that the cutoff stays put. The cutoff
// control runs from 0 to 1; 0.385 puts the -3 dB point at 2 kHz (measured with
// white noise at 48 kHz).
Renderer make_samplv1(const std::filesystem::path& file) {
  auto peer = load_peer("http://samplv1.sourceforge.net/lv2");
  peer->set_path("http://samplv1.sourceforge.net/lv2#P101_SAMPLE_FILE", file.string());
  const std::pair<const char*, float> controls[] = {
      {"GEN1_SAMPLE", kFirstKey}, {"GEN1_LOOP", 1.0f},     {"DCF1_ENABLED", 1.0f},
      {"DCF1_TYPE", 0.0f},        {"DCF1_CUTOFF", 0.385f}, {"DCF1_ENVELOPE", 0.0f},
      {"LFO1_ENABLED", 0.0f}};
  for (const auto& [symbol, value] : controls) require(peer->set_control(symbol, value), symbol);
  return make_peer(peer);
}

// LSP Multisampler (12 instruments, no filter): one instrument per note, each with
// the sample as its first layer, looped over its whole length and transposed by
// the note's distance from the first key as the other samplers do. Its instrument
// and layer settings are patch:Set messages of the properties its editor sends
// (ports#<name>_<instrument>[_<layer>]); times are in milliseconds.
Renderer make_lsp_multisampler(const std::filesystem::path& file) {
  auto peer = load_peer("http://lsp-plug.in/plugins/lv2/multisampler_x12");
  for (int n = 0; n < kNotes; ++n) {
    const auto property = [n](const char* name, bool of_layer) {
      std::string uri = "http://lsp-plug.in/plugins/lv2/multisampler_x12/ports#";
      uri += name;
      uri += "_" + std::to_string(n);
      if (of_layer) uri += "_0";
      return uri;
    };
    const int key = kFirstKey + n;
    // The octave is given as the index of its entry, and the entries start at -1:
    // the key is 12 × index + note.
    const int octave = key / 12;
    peer->set_path(property("sf", true), file.string());
    peer->set_float(property("note", false), static_cast<float>(key % 12));
    peer->set_float(property("oct", false), static_cast<float>(octave));
    peer->set_float(property("pi", true), static_cast<float>(n));
    peer->set_float(property("lo", true), 1.0f);
    peer->set_float(property("lb", true), 0.0f);
    // The layer is pitched when it loads, which shortens it, and a loop that ends at
    // the very end of it does not loop: 0.1 ms short of its pitched length.
    const double pitched_ms = 1000.0 * kSampleSeconds / std::exp2(n / 12.0);
    peer->set_float(property("le", true), static_cast<float>(pitched_ms - 0.1));
  }
  return make_peer(peer);
}

double process_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

struct Result {
  double realtime = 0.0;  // seconds of audio per second of CPU
  double level_db = 0.0;  // RMS of the last second, both channels
};

// Out of line, so that callgrind can count it alone:
//   valgrind --tool=callgrind --toggle-collect='*render_workload*' bench_peers 1 NAME
[[gnu::noinline]] Result render_workload(const Renderer& renderer) {
  std::vector<float> left(kBlock), right(kBlock);
  // Half a second of blocks before the notes, so that a sample handed over by
  // message is loaded (LSP loads in a thread of its own).
  for (int i = 0; i < 50; ++i) {
    renderer.block(left.data(), right.data());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  renderer.start_notes();
  double sum = 0.0;
  const std::size_t level_from = kBlocks - kRate / kBlock;
  const double start = process_seconds();
  for (std::size_t b = 0; b < kBlocks; ++b) {
    renderer.block(left.data(), right.data());
    if (b >= level_from) {
      for (std::uint32_t i = 0; i < kBlock; ++i) sum += left[i] * left[i] + right[i] * right[i];
    }
  }
  const double seconds = process_seconds() - start;
  const double mean = sum / (2.0 * static_cast<double>(kBlocks - level_from) * kBlock);
  return {kRenderSeconds / seconds, 10.0 * std::log10(std::max(mean, 1e-30))};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 == 1 ? values[mid] : 0.5 * (values[mid - 1] + values[mid]);
}

struct Contender {
  const char* name;
  bool ours;
  std::function<Renderer()> make;
  std::vector<double> realtime;
  std::vector<double> level_db;
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string only = argc > 2 ? argv[2] : "";
  // samplv1 starts a Qt application for its editor; there is no display to show it.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const std::filesystem::path file = write_sample();
  std::vector<Contender> contenders = {
      {"Zelvo, defaults (Amiga)",
       true,
       [&] { return make_instrument(file, Setup::Defaults); },
       {},
       {}},
      {"Zelvo, Clean", true, [&] { return make_instrument(file, Setup::Clean); }, {}, {}},
      {"samplv1", false, [&] { return make_samplv1(file); }, {}, {}},
      {"LSP Multisampler x12", false, [&] { return make_lsp_multisampler(file); }, {}, {}},
  };
  std::erase_if(contenders, [&](const Contender& each) {
    return std::string_view(each.name).find(only) == std::string_view::npos;
  });
  for (int round = 0; round < rounds; ++round) {
    for (Contender& each : contenders) {
      const Result result = render_workload(each.make());
      each.realtime.push_back(result.realtime);
      each.level_db.push_back(result.level_db);
    }
  }

  std::printf("%d rounds of %d s at %d Hz in %u-frame blocks, %d looping notes\n\n", rounds,
              kRenderSeconds, kRate, kBlock, kNotes);
  std::printf("%-24s %10s %10s %10s %10s\n", "sampler", "real time", "slowest", "fastest", "level");
  for (const Contender& each : contenders) {
    const auto [slowest, fastest] = std::minmax_element(each.realtime.begin(), each.realtime.end());
    const double level_db = median(each.level_db);
    std::printf("%-24s %9.1fx %9.1fx %9.1fx %7.1f dB%s\n", each.name, median(each.realtime),
                *slowest, *fastest, level_db, level_db < -60.0 ? " (silent: not set up)" : "");
  }
  std::printf("\n");
  for (const Contender& ours : contenders) {
    for (const Contender& peer : contenders) {
      if (!ours.ours || peer.ours) continue;
      std::printf("%-24s / %-22s %6.2fx\n", ours.name, peer.name,
                  median(ours.realtime) / median(peer.realtime));
    }
  }
  return 0;
}
