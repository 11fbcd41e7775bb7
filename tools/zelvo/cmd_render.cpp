#include <sndfile.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli_args.h"
#include "commands.h"
#include "instrument/preset_file.h"
#include "instrument/presets.h"
#include "instrument/sample_actions.h"
#include "instrument/sampler_engine.h"
#include "instrument/sampler_state.h"
#include "instrument/user_presets.h"
#include "midi_file.h"
#include "number_text.h"
#include "params/state_stream.h"
#include "platform/files.h"
#include "platform/output_file.h"
#include "platform/path_text.h"
#include "render_events.h"
#include "sample/decode.h"
#include "sample/sample_loader.h"
#include "wav_writer.h"

namespace zelvo::cli {

using instrument::FeedbackCells;
using instrument::SamplerEngine;
using instrument::SamplerParams;
using instrument::apply_preset;
using instrument::auto_slice_shown_sample;
using instrument::find_preset;
using instrument::normalize_shown_sample;
using platform::OpenFailure;
using platform::OutputFile;
using platform::read_regular_file;
using platform::path_from_bytes;
using sample::ChopMode;
using sample::DecodeError;
using sample::SampleData;
using sample::SampleSlot;
using sample::decode_audio_frames;
using sample::decode_sample_file;

namespace {

// Time rendered after the last event so releases can ring out; with no events and no --length it
// is the whole render.
constexpr double kTailSeconds = 2.0;
// Bounds --length while parsing and the length worked out from the events later, before it is
// turned into a frame count.
constexpr double kMaxRenderSeconds = 24.0 * 3600.0;
// 1048576 frames. The channel buffers are allocated at the full block length, so this also bounds
// their memory.
constexpr std::uint32_t kMaxBlock = 1u << 20;
constexpr std::uint32_t kMinRenderRate = 8000;

struct RenderOptions {
  std::uint32_t rate = 44100;
  std::uint32_t block = 512;
  std::optional<std::string> state_file;
  std::optional<std::string> preset_file;
  std::optional<std::string> save_state_file;
  std::optional<std::string> sample;
  std::optional<std::size_t> preset;
  std::vector<std::string> assignments;
  bool normalize = false;
  std::optional<ChopMode> chop;
  std::vector<TimedEvent> events;  // command-line events, in command-line order
  std::optional<std::string> midi;
  std::optional<double> length;
  std::optional<double> tempo;
  std::optional<std::string> trace;
  std::string output;

  // How many outputs go to standard output ("-").
  int standard_outputs() const {
    return (output == "-") + (trace == "-") + (save_state_file == "-");
  }
};

// Reads a whole decimal number within low..high. A sign, a space, trailing text or an overflow
// gives no value: for "512x" from_chars stops at the x, so end is not the end of the text.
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

// A usage message, or nothing when the value was taken.
using Problem = std::optional<std::string>;

Problem read_rate(const std::string& value, RenderOptions& o) {
  // The engine plays host rates below 8 kHz at 8 kHz, so they would render at the wrong pitch.
  const auto rate = read_count(value, kMinRenderRate, 768000 * 4);
  if (!rate) return "--rate expects a whole number of hertz from 8000, got '" + value + "'";
  o.rate = *rate;
  return std::nullopt;
}

Problem read_block(const std::string& value, RenderOptions& o) {
  const auto block = read_count(value, 1, kMaxBlock);
  if (!block) return "--block expects a frame count from 1, got '" + value + "'";
  o.block = *block;
  return std::nullopt;
}

Problem read_length(const std::string& value, RenderOptions& o) {
  double seconds = 0.0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
      !(seconds >= 0.0) || seconds > kMaxRenderSeconds) {
    return "--length expects seconds, got '" + value + "'";
  }
  o.length = seconds;
  return std::nullopt;
}

Problem read_tempo(const std::string& value, RenderOptions& o) {
  o.tempo = parse_tempo(value);
  if (!o.tempo) return "--tempo expects beats per minute above 0, got '" + value + "'";
  return std::nullopt;
}

Problem read_preset(const std::string& value, RenderOptions& o) {
  o.preset = find_preset(value);
  if (!o.preset) return "unknown preset '" + value + "'";
  return std::nullopt;
}

Problem read_chop(const std::string& value, RenderOptions& o) {
  o.chop = parse_chop_mode(value);
  if (!o.chop) return "unknown chop mode '" + value + "'";
  return std::nullopt;
}

// An option that takes a value, and what it does with the value.
struct ValueOption {
  std::string_view name;
  Problem (*read)(const std::string& value, RenderOptions& o);
};

// Options that only keep their value.
template <auto kField>
Problem keep(const std::string& value, RenderOptions& o) {
  o.*kField = value;
  return std::nullopt;
}

Problem add_assignment(const std::string& value, RenderOptions& o) {
  o.assignments.push_back(value);
  return std::nullopt;
}

Problem add_note(const std::string& value, RenderOptions& o) {
  return parse_note_option(value, o.events);
}
Problem add_bend(const std::string& value, RenderOptions& o) {
  return parse_bend_option(value, o.events);
}
Problem add_cc1(const std::string& value, RenderOptions& o) {
  return parse_cc1_option(value, o.events);
}

const ValueOption kValueOptions[] = {
    {"-o", keep<&RenderOptions::output>},
    {"--rate", read_rate},
    {"--block", read_block},
    {"--sample", keep<&RenderOptions::sample>},
    {"--preset", read_preset},
    {"--set", add_assignment},
    {"--chop", read_chop},
    {"--note", add_note},
    {"--bend", add_bend},
    {"--cc1", add_cc1},
    {"--midi", keep<&RenderOptions::midi>},
    {"--length", read_length},
    {"--tempo", read_tempo},
    {"--trace", keep<&RenderOptions::trace>},
    {"--state", keep<&RenderOptions::state_file>},
    {"--preset-file", keep<&RenderOptions::preset_file>},
    {"--save-state", keep<&RenderOptions::save_state_file>},
};

const ValueOption* find_value_option(const std::string& name) {
  for (const ValueOption& option : kValueOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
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
    const ValueOption* option = find_value_option(arg);
    if (option == nullptr) return UsageError{"unknown option '" + arg + "'"};
    if (Problem problem = option->read(args[++i], o)) return UsageError{*problem};
  }
  if (o.output.empty()) return UsageError{"render needs -o OUT.wav"};
  if (o.standard_outputs() > 1) return UsageError{"only one output can be standard output (-)"};
  return o;
}

// The events of the render sorted by frame; ties keep the order they were made in.
struct FramedEvent {
  std::int64_t frame;
  params::NoteEvent event;
};

// Converts seconds to frames at the render rate, then sorts. The sort must be stable: a note-off
// and a note-on that land on the same frame would otherwise swap freely.
std::vector<FramedEvent> frame_events(const std::vector<TimedEvent>& events, double rate) {
  std::vector<FramedEvent> framed;
  framed.reserve(events.size());
  for (const TimedEvent& e : events) framed.push_back({frame_at(e.seconds, rate), e.event});
  std::stable_sort(framed.begin(), framed.end(),
                   [](const FramedEvent& a, const FramedEvent& b) { return a.frame < b.frame; });
  return framed;
}

// Returns 1 so that callers can write return load_error(...); usage mistakes go through
// usage_error and give 2.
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
  auto read = read_regular_file(argument_path(path), params::kMaxStateBytes);
  if (auto* failure = std::get_if<OpenFailure>(&read)) {
    if (failure->step == OpenFailure::Step::TooLarge) {
      return ReadFailure{failed + ": larger than the 64 MiB a state may take"};
    }
    return ReadFailure{failed + ": " + failure->text};
  }
  return std::move(std::get<std::string>(read));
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

// After a state or preset load: waits for the restore of its "sample-path" that
// the load may have started to publish or fail, and warns of what it skipped.
void report_load(SamplerEngine& plugin, const std::vector<std::string>& skipped,
                 const std::string& file) {
  plugin.loads().wait_until_idle();
  if (const std::optional<std::string> error = unrestored_sample_error(plugin)) {
    std::cerr << "zelvo: warning: the saved sample " << plugin.params()->sample_path->get()
              << " could not be loaded: " << *error << '\n';
  }
  for (const std::string& line : skipped) {
    std::cerr << "zelvo: warning: " << file << ": skipped " << line << '\n';
  }
}

// Loads a saved state into the initialized instance as a host does.
void restore_state(SamplerEngine& plugin, const std::string& text, const std::string& file) {
  const params::StateLoadReport report = load_state(plugin, text);
  if (!report.accepted) {
    std::cerr << "zelvo: warning: " << file << " is not a saved state (" << report.refusal << "); "
              << "nothing was loaded from it\n";
  }
  report_load(plugin, report.skipped, file);
}

// Loads a user preset as a host's preset load does (read_inputs made sure that
// its text reads).
void load_preset_file(SamplerEngine& plugin, const std::string& text, const std::string& file) {
  auto read = read_preset_text(*plugin.params(), text, plugin.params()->sample_path);
  auto& preset = std::get<instrument::PresetReading>(read);
  apply_state(plugin, preset.state);
  report_load(plugin, preset.state.skipped(), file);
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
      if (auto* message = std::get_if<std::string>(&created))
        return std::optional<std::string>(*message);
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
    // The WAV goes last, so once it is in place the state and trace that were asked for are in
    // place too. Outputs that were not requested are empty and skipped.
    for (std::optional<OutputFile>* out : {&state, &trace, &wav}) {
      if (!*out) continue;
      auto committed = (*out)->commit();
      if (auto* message = std::get_if<std::string>(&committed)) return *message;
    }
    return std::nullopt;
  }
};

// A missing stream and a short write both count as failure.
bool write_text(OutputFile& out, const std::string& text) {
  std::FILE* stream = out.stream();
  return stream != nullptr && std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

// What the run reads before anything is written.
struct Inputs {
  std::vector<TimedEvent> events;  // the command line's, then the MIDI file's
  std::optional<double> midi_tempo;
  std::optional<std::string> state_text;
  std::optional<std::string> preset_text;
};

std::variant<Inputs, ReadFailure> read_inputs(RenderOptions& o) {
  Inputs in;
  in.events = std::move(o.events);
  if (o.midi) {
    auto midi = read_midi_file(argument_path(*o.midi));
    if (auto* error = std::get_if<MidiError>(&midi)) return ReadFailure{error->message};
    const MidiSong& song = std::get<MidiSong>(midi);
    in.events.insert(in.events.end(), song.events.begin(), song.events.end());
    in.midi_tempo = song.tempo;
  }
  if (o.state_file) {
    auto read = read_state_file(*o.state_file);
    if (auto* failure = std::get_if<ReadFailure>(&read)) return *failure;
    in.state_text = std::move(std::get<std::string>(read));
  }
  if (o.preset_file) {
    auto read = instrument::read_user_preset(argument_path(*o.preset_file));
    if (auto* failure = std::get_if<instrument::PresetFailure>(&read)) {
      return ReadFailure{failure->message};
    }
    auto& text = std::get<std::string>(read);
    // One the user chose: a text that is no preset is an error, not a warning.
    auto info = instrument::read_preset_info(text);
    if (auto* refusal = std::get_if<params::StateRefusal>(&info)) {
      return ReadFailure{*o.preset_file + ": not a preset (" + refusal->reason + ")"};
    }
    in.preset_text = std::move(text);
  }
  return in;
}

// Loads, publishes and records the sample as a load does: with the whole path of
// the file, as a host's dialog or a drop gives it. The load's error, if any.
std::optional<std::string> load_sample(SamplerEngine& plugin, const std::string& argument) {
  std::error_code ignored;
  const std::filesystem::path given = argument_path(argument);
  const std::filesystem::path file = std::filesystem::absolute(given, ignored);
  auto decoded = decode_sample_file(file.empty() ? given : file);
  if (auto* error = std::get_if<DecodeError>(&decoded)) return error->message;
  auto sample = std::make_shared<const SampleData>(std::move(std::get<SampleData>(decoded)));
  warn_about_load(argument, *sample);
  // A path that is not valid text leaves "sample-path" alone, as a load does.
  if (sample->path()) plugin.params()->sample_path->set(*sample->path());
  plugin.slot()->publish(std::move(sample));
  return std::nullopt;
}

// The user's actions (preset, --set, NORM, AUTO SLICE), then every smoother at
// its target.
std::optional<UsageError> apply_user_actions(SamplerEngine& plugin, const RenderOptions& o) {
  SamplerParams& params = *plugin.params();
  SampleSlot& slot = *plugin.slot();
  params::DirectGestures gestures;
  if (o.preset) apply_preset(*o.preset, params, gestures);
  for (const std::string& assignment : o.assignments) {
    if (auto error = apply_set(params, assignment)) return error;
  }
  if (o.normalize) normalize_shown_sample(slot);
  if (o.chop) auto_slice_shown_sample(params, gestures, slot, *o.chop);
  // No glide from the defaults.
  for (params::FloatParam* smoothed : params.smoothed()) smoothed->request_smoother_jump();
  return std::nullopt;
}

// The frames to render: --length, else up to the last event and a tail; nothing
// when that passes 24 hours.
std::optional<std::size_t> render_frames(const RenderOptions& o,
                                         const std::vector<TimedEvent>& events) {
  double last_time = 0.0;
  for (const TimedEvent& e : events) last_time = std::max(last_time, e.seconds);
  const double seconds =
      o.length ? *o.length : (events.empty() ? kTailSeconds : last_time + kTailSeconds);
  if (!(seconds <= kMaxRenderSeconds)) return std::nullopt;
  return static_cast<std::size_t>(std::max<std::int64_t>(frame_at(seconds, o.rate), 0));
}

// A device or a pipe cannot take the sizes afterwards: its header gives them at once.
std::unique_ptr<WavWriter> open_wav(const OutputFile& out, std::uint32_t rate, std::size_t frames) {
  if (out.direct()) {
    return std::make_unique<WavWriter>(out.descriptor(), rate, frames, WavWriter::Streamed{});
  }
  return std::make_unique<WavWriter>(out.descriptor(), rate, needs_rf64(frames));
}

// The render's events, handed out block by block with their offsets in it.
class EventCursor {
 public:
  explicit EventCursor(std::vector<FramedEvent> framed) : framed_(std::move(framed)) {
    while (next_ < framed_.size() && framed_[next_].frame < 0) ++next_;
  }

  // The events of frames [first, first + frames).
  const std::vector<params::NoteEvent>& take(std::size_t first, std::size_t frames) {
    block_.clear();
    const auto start = static_cast<std::int64_t>(first);
    const auto end = static_cast<std::int64_t>(first + frames);
    for (; next_ < framed_.size() && framed_[next_].frame < end; ++next_) {
      params::NoteEvent event = framed_[next_].event;
      event.offset = static_cast<std::uint32_t>(framed_[next_].frame - start);
      block_.push_back(event);
    }
    return block_;
  }

 private:
  std::vector<FramedEvent> framed_;
  std::size_t next_ = 0;
  std::vector<params::NoteEvent> block_;
};

struct Peaks {
  float left = 0.0f;
  float right = 0.0f;
};

// Left and right side by side, as the WAV takes them, and the peaks so far.
void interleave(const std::vector<float>& left, const std::vector<float>& right, std::size_t frames,
                std::vector<float>& interleaved, Peaks& peaks) {
  interleaved.resize(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    interleaved[2 * i] = left[i];
    interleaved[2 * i + 1] = right[i];
    peaks.left = std::max(peaks.left, std::fabs(left[i]));
    peaks.right = std::max(peaks.right, std::fabs(right[i]));
  }
}

// One line of the trace: the feedback cells after the block.
std::string trace_line(std::size_t block, std::size_t first, const FeedbackCells& cells) {
  return std::to_string(block) + '\t' + std::to_string(first) + '\t' +
         shortest_text(cells.meter_left.load()) + '\t' + shortest_text(cells.meter_right.load()) +
         '\t' + shortest_text(cells.playhead.load()) + '\n';
}

// Renders `total` frames in blocks and writes them to the WAV and the trace as
// they come; the message of the first write that fails.
std::optional<std::string> render_blocks(SamplerEngine& plugin, const RenderOptions& o,
                                         EventCursor& events, std::size_t total, WavWriter& wav,
                                         OutputFile* trace, Peaks& peaks) {
  std::vector<float> left(o.block);
  std::vector<float> right(o.block);
  std::vector<float> interleaved;
  float* channels[2] = {left.data(), right.data()};
  for (std::size_t first = 0, block = 0; first < total; first += o.block, ++block) {
    const std::size_t frames = std::min<std::size_t>(o.block, total - first);
    plugin.process(channels, 2, frames, events.take(first, frames));
    interleave(left, right, frames, interleaved, peaks);
    if (!wav.write(interleaved)) return "Failed to write " + o.output;
    if (trace != nullptr && !write_text(*trace, trace_line(block, first, *plugin.feedback()))) {
      return "Failed to write " + *o.trace;
    }
  }
  return std::nullopt;
}

}  // namespace

int run_render(const std::vector<std::string>& args) {
  auto parsed = parse_options(args);
  if (auto* usage = std::get_if<UsageError>(&parsed)) return usage_error(usage->message);
  RenderOptions& o = std::get<RenderOptions>(parsed);

  // Inputs are read and outputs created before anything is written.
  auto read = read_inputs(o);
  if (auto* failure = std::get_if<ReadFailure>(&read)) return load_error(failure->message);
  const Inputs& in = std::get<Inputs>(read);
  Outputs outputs;
  if (auto message = outputs.create(o)) return load_error(*message);

  // Set-up, as a host and then the user would: create and activate, open the
  // project's saved state, load the sample, act.
  SamplerEngine plugin;
  plugin.initialize(static_cast<float>(o.rate), o.block);
  // The song's tempo, as a host would give it with every block.
  plugin.set_tempo(o.tempo ? o.tempo : in.midi_tempo);
  if (in.state_text) restore_state(plugin, *in.state_text, *o.state_file);
  if (in.preset_text) load_preset_file(plugin, *in.preset_text, *o.preset_file);
  if (o.sample) {
    if (auto error = load_sample(plugin, *o.sample)) return load_error(*error);
  }
  if (auto usage = apply_user_actions(plugin, o)) return usage_error(usage->message);
  if (outputs.state && !write_text(*outputs.state, save_state(plugin))) {
    return load_error("Failed to write " + *o.save_state_file);
  }

  const std::optional<std::size_t> total = render_frames(o, in.events);
  if (!total) {
    return load_error("The events run past 24 hours; give --length to render part of them");
  }
  const std::unique_ptr<WavWriter> wav = open_wav(*outputs.wav, o.rate, *total);
  if (!wav->ok()) return load_error("Failed to create " + o.output + ": " + sf_strerror(nullptr));
  EventCursor events(frame_events(in.events, o.rate));
  Peaks peaks;
  OutputFile* trace = outputs.trace ? &*outputs.trace : nullptr;
  if (auto message = render_blocks(plugin, o, events, *total, *wav, trace, peaks)) {
    return load_error(*message);
  }
  if (!wav->close()) return load_error("Failed to write " + o.output);
  if (auto message = outputs.commit()) return load_error(*message);

  // Standard output may carry the WAV, the trace or the state.
  std::ostream& summary = o.standard_outputs() > 0 ? std::cerr : std::cout;
  summary << "frames " << *total << " rate " << o.rate << " peak_left " << shortest_text(peaks.left)
          << " peak_right " << shortest_text(peaks.right) << '\n';
  return 0;
}

}  // namespace zelvo::cli
