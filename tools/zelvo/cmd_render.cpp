#include <sndfile.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "cli_args.h"
#include "commands.h"
#include "editor/presets.h"
#include "editor/sample_actions.h"
#include "midi_file.h"
#include "number_text.h"
#include "plugin/sampler_engine.h"
#include "plugin/sampler_state.h"
#include "render_events.h"
#include "sample/decode.h"

namespace zelvo::cli {
namespace {

constexpr double kTailSeconds = 2.0;
constexpr double kMaxRenderSeconds = 24.0 * 3600.0;
constexpr std::uint32_t kMaxBlock = 1u << 20;

struct RenderOptions {
  std::uint32_t rate = 44100;
  std::uint32_t block = 512;
  std::optional<std::string> state_file;
  std::optional<std::string> save_state_file;
  std::optional<std::string> sample;
  std::optional<std::size_t> preset;
  std::vector<std::string> assignments;
  bool normalize = false;
  std::optional<ChopMode> chop;
  std::vector<TimedEvent> events;  // command-line events, in command-line order
  std::optional<std::string> midi;
  std::optional<double> length;
  std::optional<std::string> trace;
  std::string output;
};

std::optional<std::uint32_t> read_count(const std::string& text, std::uint32_t low,
                                        std::uint32_t high) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low ||
      value > high) {
    return std::nullopt;
  }
  return value;
}

std::variant<RenderOptions, UsageError> parse_options(const std::vector<std::string>& args) {
  RenderOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--normalize") {  // the one option without a value
      o.normalize = true;
      continue;
    }
    if (i + 1 >= args.size()) {
      return UsageError{"unexpected or incomplete argument '" + arg + "'"};
    }
    const std::string& value = args[++i];
    std::optional<std::string> problem;
    if (arg == "-o") {
      o.output = value;
    } else if (arg == "--rate") {
      const auto rate = read_count(value, 1, 768000 * 4);
      if (!rate) return UsageError{"--rate expects a whole number of hertz, got '" + value + "'"};
      o.rate = *rate;
    } else if (arg == "--block") {
      const auto block = read_count(value, 1, kMaxBlock);
      if (!block) return UsageError{"--block expects a frame count from 1, got '" + value + "'"};
      o.block = *block;
    } else if (arg == "--sample") {
      o.sample = value;
    } else if (arg == "--preset") {
      o.preset = find_preset(value);
      if (!o.preset) return UsageError{"unknown preset '" + value + "'"};
    } else if (arg == "--set") {
      o.assignments.push_back(value);
    } else if (arg == "--chop") {
      o.chop = parse_chop_mode(value);
      if (!o.chop) return UsageError{"unknown chop mode '" + value + "'"};
    } else if (arg == "--note") {
      problem = parse_note_option(value, o.events);
    } else if (arg == "--bend") {
      problem = parse_bend_option(value, o.events);
    } else if (arg == "--cc1") {
      problem = parse_cc1_option(value, o.events);
    } else if (arg == "--midi") {
      o.midi = value;
    } else if (arg == "--length") {
      double seconds = 0.0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
      if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
          !(seconds >= 0.0) || seconds > kMaxRenderSeconds) {
        return UsageError{"--length expects seconds, got '" + value + "'"};
      }
      o.length = seconds;
    } else if (arg == "--trace") {
      o.trace = value;
    } else if (arg == "--state") {
      o.state_file = value;
    } else if (arg == "--save-state") {
      o.save_state_file = value;
    } else {
      return UsageError{"unknown option '" + arg + "'"};
    }
    if (problem) return UsageError{*problem};
  }
  if (o.output.empty()) return UsageError{"render needs -o OUT.wav"};
  return o;
}

// The events of the render sorted by frame; ties keep the order they were made in.
struct FramedEvent {
  std::int64_t frame;
  fw::NoteEvent event;
};

std::vector<FramedEvent> frame_events(const std::vector<TimedEvent>& events, double rate) {
  std::vector<FramedEvent> framed;
  framed.reserve(events.size());
  for (const TimedEvent& e : events) framed.push_back({frame_at(e.seconds, rate), e.event});
  std::stable_sort(framed.begin(), framed.end(),
                   [](const FramedEvent& a, const FramedEvent& b) { return a.frame < b.frame; });
  return framed;
}

class WavWriter {
 public:
  WavWriter(const std::string& path, std::uint32_t rate) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(rate);
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    file_ = sf_open(path.c_str(), SFM_WRITE, &info);
  }
  ~WavWriter() { close(); }
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool ok() const { return file_ != nullptr; }
  bool write(const std::vector<float>& interleaved) {
    const auto frames = static_cast<sf_count_t>(interleaved.size() / 2);
    return sf_writef_float(file_, interleaved.data(), frames) == frames;
  }
  bool close() {
    if (file_ == nullptr) return true;
    const bool closed = sf_close(file_) == 0;
    file_ = nullptr;
    return closed;
  }

 private:
  SNDFILE* file_ = nullptr;
};

int load_error(const std::string& message) {
  std::cerr << "ERROR: " << message << '\n';
  return 1;
}

// The whole file, or nothing when it cannot be read.
std::optional<std::string> read_state_file(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

// Loads a saved state into the initialized instance as a host does, then waits for
// the restore of its "sample-path" that this may start to publish or fail.
void restore_state(SamplerEngine& plugin, const std::string& text, const std::string& file) {
  const fw::StateLoadReport report = load_state(plugin, text);
  plugin.loads().wait_until_idle();

  if (!report.accepted) {
    std::cerr << "zelvo: warning: " << file << " is not a saved state (not a JSON object); "
              << "nothing was loaded from it\n";
  }
  for (const std::string& skipped : report.skipped) {
    std::cerr << "zelvo: warning: " << file << ": skipped " << skipped << '\n';
  }
}

}  // namespace

int run_render(const std::vector<std::string>& args) {
  auto parsed = parse_options(args);
  if (auto* usage = std::get_if<UsageError>(&parsed)) return usage_error(usage->message);
  RenderOptions& o = std::get<RenderOptions>(parsed);

  std::vector<TimedEvent> events = std::move(o.events);
  if (o.midi) {
    auto midi = read_midi_file(*o.midi);
    if (auto* error = std::get_if<MidiError>(&midi)) return load_error(error->message);
    const auto& from_file = std::get<std::vector<TimedEvent>>(midi);
    events.insert(events.end(), from_file.begin(), from_file.end());
  }

  // 1. Create and activate, as a host does.
  SamplerEngine plugin;
  plugin.initialize(static_cast<float>(o.rate), o.block);
  SamplerParams& params = *plugin.params();
  SampleSlot& slot = *plugin.slot();
  fw::DirectGestures gestures;

  // 2. The project's saved state.
  if (o.state_file) {
    const std::optional<std::string> text = read_state_file(*o.state_file);
    if (!text) return load_error("Failed to read state file " + *o.state_file);
    restore_state(plugin, *text, *o.state_file);
  }
  // 3. The sample, published and recorded as a load does.
  if (o.sample) {
    auto decoded = decode_sample_file(*o.sample);
    if (auto* error = std::get_if<DecodeError>(&decoded)) return load_error(error->message);
    auto sample = std::make_shared<const SampleData>(std::move(std::get<SampleData>(decoded)));
    // A path that is not valid text leaves "sample-path" alone, as a load does.
    if (sample->path()) params.sample_path->set(*sample->path());
    slot.publish(std::move(sample));
  }
  // 4.-6. The user's actions.
  if (o.preset) apply_preset(*o.preset, params, gestures);
  for (const std::string& assignment : o.assignments) {
    if (auto error = apply_set(params, assignment)) return usage_error(error->message);
  }
  if (o.normalize) normalize_shown_sample(slot);
  if (o.chop) auto_slice_shown_sample(params, gestures, slot, *o.chop);
  // 7. No glide from the defaults.
  for (fw::FloatParam* smoothed : params.smoothed()) smoothed->request_smoother_jump();
  if (o.save_state_file) {
    std::ofstream out(*o.save_state_file, std::ios::binary);
    out << save_state(plugin);
    out.close();
    if (!out) return load_error("Failed to write " + *o.save_state_file);
  }

  const double rate = o.rate;
  const std::vector<FramedEvent> framed = frame_events(events, rate);
  double last_time = 0.0;
  for (const TimedEvent& e : events) last_time = std::max(last_time, e.seconds);
  const double seconds = o.length ? *o.length : (events.empty() ? kTailSeconds : last_time + kTailSeconds);
  if (!(seconds <= kMaxRenderSeconds)) {
    return load_error("The events run past 24 hours; give --length to render part of them");
  }
  const auto total = static_cast<std::size_t>(std::max<std::int64_t>(frame_at(seconds, rate), 0));

  WavWriter wav(o.output, o.rate);
  if (!wav.ok()) return load_error("Failed to create " + o.output + ": " + sf_strerror(nullptr));
  std::ofstream trace;
  if (o.trace) {
    trace.open(*o.trace);
    if (!trace) return load_error("Failed to create " + *o.trace);
  }

  std::vector<float> left(o.block);
  std::vector<float> right(o.block);
  std::vector<float> interleaved;
  std::vector<fw::NoteEvent> block_events;
  float* channels[2] = {left.data(), right.data()};
  float peak_left = 0.0f;
  float peak_right = 0.0f;
  std::size_t next = 0;
  while (next < framed.size() && framed[next].frame < 0) ++next;
  const FeedbackCells& cells = *plugin.feedback();

  for (std::size_t first = 0, block = 0; first < total; first += o.block, ++block) {
    const std::size_t frames = std::min<std::size_t>(o.block, total - first);
    block_events.clear();
    while (next < framed.size() &&
           framed[next].frame < static_cast<std::int64_t>(first + frames)) {
      fw::NoteEvent event = framed[next++].event;
      event.offset = static_cast<std::uint32_t>(static_cast<std::size_t>(framed[next - 1].frame) - first);
      block_events.push_back(event);
    }
    plugin.process(channels, 2, frames, block_events);

    interleaved.resize(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
      interleaved[2 * i] = left[i];
      interleaved[2 * i + 1] = right[i];
      peak_left = std::max(peak_left, std::fabs(left[i]));
      peak_right = std::max(peak_right, std::fabs(right[i]));
    }
    if (!wav.write(interleaved)) return load_error("Failed to write " + o.output);
    if (trace.is_open()) {
      trace << block << '\t' << first << '\t' << shortest_text(cells.meter_left.load()) << '\t'
            << shortest_text(cells.meter_right.load()) << '\t'
            << shortest_text(cells.playhead.load()) << '\n';
    }
  }
  if (!wav.close()) return load_error("Failed to write " + o.output);
  if (trace.is_open()) {
    trace.close();
    if (!trace) return load_error("Failed to write " + *o.trace);
  }

  std::cout << "frames " << total << " rate " << o.rate << " peak_left " << shortest_text(peak_left)
            << " peak_right " << shortest_text(peak_right) << '\n';
  return 0;
}

}  // namespace zelvo::cli
