#include <sndfile.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>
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
#include "output_file.h"
#include "sample/decode.h"
#include "sample/file_io.h"
#include "sample/path_text.h"
#include "sample/sample_loader.h"
#include "wav_writer.h"
#include "framework/state_stream.h"

namespace zelvo::cli {
namespace {

constexpr double kTailSeconds = 2.0;
constexpr double kMaxRenderSeconds = 24.0 * 3600.0;
constexpr std::uint32_t kMaxBlock = 1u << 20;
constexpr std::uint32_t kMinRenderRate = 8000;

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

  // How many outputs go to standard output ("-").
  int standard_outputs() const {
    return (output == "-") + (trace == "-") + (save_state_file == "-");
  }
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
      // The engine plays host rates below 8 kHz at 8 kHz, so they would render at the wrong pitch.
      const auto rate = read_count(value, kMinRenderRate, 768000 * 4);
      if (!rate) {
        return UsageError{"--rate expects a whole number of hertz from 8000, got '" + value + "'"};
      }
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
  if (o.standard_outputs() > 1) return UsageError{"only one output can be standard output (-)"};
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

int load_error(const std::string& message) {
  std::cerr << "ERROR: " << message << '\n';
  return 1;
}

// The whole state file, read as a host reads a state: a regular file within the
// plug-in's size cap. The message when it cannot be read.
struct ReadFailure {
  std::string message;
};
std::variant<std::string, ReadFailure> read_state_file(const std::string& path) {
  const std::string failed = "Failed to read state file " + path;
  auto opened = open_regular_file(argument_path(path), fw::kMaxStateBytes);
  if (auto* failure = std::get_if<OpenFailure>(&opened)) {
    if (failure->step == OpenFailure::Step::TooLarge) {
      return ReadFailure{failed + ": larger than the 64 MiB a state may take"};
    }
    return ReadFailure{failed + ": " + failure->text};
  }
  std::FILE* file = std::get<RegularFile>(opened).file.get();
  // At most one byte past the cap, whatever the size said: the file may grow.
  std::string text;
  char block[64 * 1024];
  while (text.size() <= fw::kMaxStateBytes) {
    const std::size_t got = std::fread(block, 1, sizeof block, file);
    text.append(block, std::min(got, fw::kMaxStateBytes + 1 - text.size()));
    if (got < sizeof block) break;
  }
  if (std::ferror(file)) return ReadFailure{failed};
  if (text.size() > fw::kMaxStateBytes) {
    return ReadFailure{failed + ": larger than the 64 MiB a state may take"};
  }
  return text;
}

// Why the saved "sample-path" did not become the shown sample, in the load's own
// words; nothing when it did (or names nothing).
std::optional<std::string> unrestored_sample_error(const SamplerEngine& plugin) {
  const std::string saved = plugin.params()->sample_path->get();
  if (saved.empty() || plugin.slot()->display()->path() == saved) return std::nullopt;
  const std::optional<std::filesystem::path> path = path_from_bytes(saved);
  if (!path) return "not a usable path";
  // The tool has no editor to hear the restore; the decode tells again why it failed.
  auto decoded = decode_audio_frames(*path);
  if (const auto* error = std::get_if<DecodeError>(&decoded)) return error->message;
  return std::nullopt;
}

// Loads a saved state into the initialized instance as a host does, then waits for
// the restore of its "sample-path" that this may start to publish or fail.
void restore_state(SamplerEngine& plugin, const std::string& text, const std::string& file) {
  const fw::StateLoadReport report = load_state(plugin, text);
  plugin.loads().wait_until_idle();
  if (const std::optional<std::string> error = unrestored_sample_error(plugin)) {
    std::cerr << "zelvo: warning: the saved sample " << plugin.params()->sample_path->get()
              << " could not be loaded: " << *error << '\n';
  }

  if (!report.accepted) {
    std::cerr << "zelvo: warning: " << file << " is not a saved state (" << report.refusal << "); "
              << "nothing was loaded from it\n";
  }
  for (const std::string& skipped : report.skipped) {
    std::cerr << "zelvo: warning: " << file << ": skipped " << skipped << '\n';
  }
}

// Every output of the run, created before anything is written.
struct Outputs {
  std::optional<OutputFile> wav;
  std::optional<OutputFile> trace;
  std::optional<OutputFile> state;

  // The message of the first output that cannot be created.
  std::optional<std::string> create(const RenderOptions& o) {
    const auto make = [](const std::string& path, std::optional<OutputFile>& out) {
      auto created = OutputFile::create(argument_path(path));
      if (auto* message = std::get_if<std::string>(&created)) return std::optional<std::string>(*message);
      out.emplace(std::move(std::get<OutputFile>(created)));
      return std::optional<std::string>();
    };
    if (auto message = make(o.output, wav)) return message;
    if (o.trace) {
      if (auto message = make(*o.trace, trace)) return message;
    }
    if (o.save_state_file) {
      if (auto message = make(*o.save_state_file, state)) return message;
    }
    return std::nullopt;
  }

  // Moves every complete output into place; the message of the first that fails.
  std::optional<std::string> commit() {
    for (std::optional<OutputFile>* out : {&state, &trace, &wav}) {
      if (!*out) continue;
      auto committed = (*out)->commit();
      if (auto* message = std::get_if<std::string>(&committed)) return *message;
    }
    return std::nullopt;
  }
};

bool write_text(OutputFile& out, const std::string& text) {
  std::FILE* stream = out.stream();
  return stream != nullptr && std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

}  // namespace

int run_render(const std::vector<std::string>& args) {
  auto parsed = parse_options(args);
  if (auto* usage = std::get_if<UsageError>(&parsed)) return usage_error(usage->message);
  RenderOptions& o = std::get<RenderOptions>(parsed);

  // Inputs are read and outputs created before anything is written.
  std::vector<TimedEvent> events = std::move(o.events);
  if (o.midi) {
    auto midi = read_midi_file(argument_path(*o.midi));
    if (auto* error = std::get_if<MidiError>(&midi)) return load_error(error->message);
    const auto& from_file = std::get<std::vector<TimedEvent>>(midi);
    events.insert(events.end(), from_file.begin(), from_file.end());
  }
  std::optional<std::string> state_text;
  if (o.state_file) {
    auto read = read_state_file(*o.state_file);
    if (auto* failure = std::get_if<ReadFailure>(&read)) return load_error(failure->message);
    state_text = std::move(std::get<std::string>(read));
  }
  Outputs outputs;
  if (auto message = outputs.create(o)) return load_error(*message);

  // 1. Create and activate, as a host does.
  SamplerEngine plugin;
  plugin.initialize(static_cast<float>(o.rate), o.block);
  SamplerParams& params = *plugin.params();
  SampleSlot& slot = *plugin.slot();
  fw::DirectGestures gestures;

  // 2. The project's saved state.
  if (state_text) restore_state(plugin, *state_text, *o.state_file);
  // 3. The sample, published and recorded as a load does: with the whole path of the
  // file that was loaded, as a host's dialog or a drop gives it.
  if (o.sample) {
    std::error_code ignored;
    const std::filesystem::path given = argument_path(*o.sample);
    const std::filesystem::path file = std::filesystem::absolute(given, ignored);
    auto decoded = decode_sample_file(file.empty() ? given : file);
    if (auto* error = std::get_if<DecodeError>(&decoded)) return load_error(error->message);
    auto sample = std::make_shared<const SampleData>(std::move(std::get<SampleData>(decoded)));
    warn_about_load(*o.sample, *sample);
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
  if (outputs.state && !write_text(*outputs.state, save_state(plugin))) {
    return load_error("Failed to write " + *o.save_state_file);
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

  // A device or a pipe cannot take the sizes afterwards: its header gives them at once.
  std::optional<WavWriter> wav;
  if (outputs.wav->direct()) {
    wav.emplace(outputs.wav->descriptor(), o.rate, total, WavWriter::Streamed{});
  } else {
    wav.emplace(outputs.wav->descriptor(), o.rate, needs_rf64(total));
  }
  if (!wav->ok()) return load_error("Failed to create " + o.output + ": " + sf_strerror(nullptr));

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
    if (!wav->write(interleaved)) return load_error("Failed to write " + o.output);
    if (outputs.trace) {
      const std::string line = std::to_string(block) + '\t' + std::to_string(first) + '\t' +
                               shortest_text(cells.meter_left.load()) + '\t' +
                               shortest_text(cells.meter_right.load()) + '\t' +
                               shortest_text(cells.playhead.load()) + '\n';
      if (!write_text(*outputs.trace, line)) return load_error("Failed to write " + *o.trace);
    }
  }
  if (!wav->close()) return load_error("Failed to write " + o.output);
  if (auto message = outputs.commit()) return load_error(*message);

  // Standard output may carry the WAV, the trace or the state.
  std::ostream& summary = o.standard_outputs() > 0 ? std::cerr : std::cout;
  summary << "frames " << total << " rate " << o.rate << " peak_left " << shortest_text(peak_left)
          << " peak_right " << shortest_text(peak_right) << '\n';
  return 0;
}

}  // namespace zelvo::cli
