// zelvo slices: a sample's slices as a MIDI part that replays it in Slice mode,
// and, when asked, one WAV per slice.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "cli_args.h"
#include "commands.h"
#include "instrument/sample_actions.h"
#include "instrument/slice_part.h"
#include "instrument/tempo_sync.h"
#include "platform/output_file.h"
#include "sample/decode.h"
#include "wav_writer.h"

namespace zelvo::cli {

using instrument::SamplerParams;
using instrument::SliceFrames;
using instrument::SliceNote;
using instrument::auto_slice_markers;
using instrument::kDefaultTempo;
using instrument::slice_frames;
using instrument::slice_part;
using instrument::slice_part_midi;
using platform::OutputFile;
using sample::ChopMode;
using sample::DecodeError;
using sample::SampleData;
using sample::decode_sample_file;

namespace {

// Parsed command line. An empty `chop` keeps the slices the decoded sample came with, and an empty
// `wav_dir` means the MIDI file is the sole output.
struct SlicesOptions {
  std::optional<std::string> file;
  std::vector<std::string> assignments;
  std::optional<ChopMode> chop;
  double tempo = kDefaultTempo;
  std::string output;
  std::optional<std::string> wav_dir;
};

// Walks the words once and stops at the first bad one. The two required items, the sample and -o,
// are checked after the loop because they may stand in any order.
std::variant<SlicesOptions, UsageError> parse_options(const std::vector<std::string>& args) {
  SlicesOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" counts as the file operand, not as an option. A second operand is an error,
    // whatever stands between the two.
    if (!arg.starts_with("-") || arg == "-") {
      if (o.file) return UsageError{"unexpected argument '" + arg + "'"};
      o.file = arg;
      continue;
    }
    // Each option here takes a value, so a missing value is caught before the option's name is
    // looked at. An unknown option in last place therefore gets this message and not the "unknown
    // option" one.
    if (i + 1 >= args.size()) return UsageError{"unexpected or incomplete argument '" + arg + "'"};
    // The value is taken as it stands, even with a leading dash, which lets `-o -` through. Moving
    // `i` here keeps the loop from reading the value again as an argument.
    const std::string& value = args[++i];
    if (arg == "-o") {
      o.output = value;
    } else if (arg == "--wav-dir") {
      o.wav_dir = value;
    } else if (arg == "--set") {
      o.assignments.push_back(value);
    } else if (arg == "--chop") {
      o.chop = parse_chop_mode(value);
      if (!o.chop) return UsageError{"unknown chop mode '" + value + "'"};
    } else if (arg == "--tempo") {
      const std::optional<double> tempo = parse_tempo(value);
      if (!tempo)
        return UsageError{"--tempo expects beats per minute above 0, got '" + value + "'"};
      o.tempo = *tempo;
    } else {
      return UsageError{"unknown option '" + arg + "'"};
    }
  }
  if (!o.file) return UsageError{"slices needs the sample FILE"};
  if (o.output.empty()) return UsageError{"slices needs -o OUT.mid"};
  return o;
}

int failure(const std::string& message) {
  std::cerr << "ERROR: " << message << '\n';
  return 1;
}

// The frames of one slice as a stereo float WAV at the sample's rate.
bool write_slice(OutputFile& out, const SampleData& sample, SliceFrames frames) {
  // The writer takes a whole number of hertz, so a fractional rate is rounded to the nearest:
  // 44100.4 becomes 44100.
  const auto rate = static_cast<std::uint32_t>(std::lround(sample.sample_rate()));
  WavWriter wav(out.descriptor(), rate, false);
  std::vector<float> interleaved;
  // Two floats per frame, left then right. `end` is exclusive: frames 100 to 150 are 50 frames and
  // 100 floats.
  interleaved.reserve(2 * (frames.end - frames.first));
  for (std::size_t i = frames.first; i < frames.end; ++i) {
    interleaved.push_back(sample.left()[i]);
    interleaved.push_back(sample.right()[i]);
  }
  // The calls run in this order and stop at the first failure, so true means that opening, writing
  // and closing all succeeded.
  return wav.ok() && wav.write(interleaved) && wav.close();
}

// "01.wav", "02.wav", ...
std::string slice_file_name(std::size_t index) {
  // `index` counts from 0 and the names from 1: 0 gives "01.wav", 9 gives "10.wav" and 99 gives
  // "100.wav". The padding covers two digits only.
  const std::string number = std::to_string(index + 1);
  return (number.size() < 2 ? "0" + number : number) + ".wav";
}

}  // namespace

// Runs in stages: options, sample, slices, notes, outputs, then commits. Bad options or
// assignments return 2 before the sample is opened, while later failures return 1.
int run_slices(const std::vector<std::string>& args) {
  auto parsed = parse_options(args);
  if (auto* usage = std::get_if<UsageError>(&parsed)) return usage_error(usage->message);
  const SlicesOptions& o = std::get<SlicesOptions>(parsed);

  // Assignments are applied to the defaults in the order given. This has to come before the chop
  // and the notes, since both read `params`.
  SamplerParams params;
  for (const std::string& assignment : o.assignments) {
    if (auto error = apply_set(params, assignment)) return usage_error(error->message);
  }
  auto decoded = decode_sample_file(argument_path(*o.file));
  if (auto* error = std::get_if<DecodeError>(&decoded)) return failure(error->message);
  SampleData sample = std::move(std::get<SampleData>(decoded));
  warn_about_load(*o.file, sample);
  if (o.chop) {
    // The markers are computed from the sample as decoded and from the start and end parameters,
    // so a --set of either one changes where --chop cuts.
    sample = sample.with_slices(
        auto_slice_markers(sample, *o.chop, params.start.value(), params.end.value()));
  }
  // Must follow the chop, which replaces the sample's slices. The number of notes also sets how
  // many WAVs are made.
  const std::vector<SliceNote> notes = slice_part(sample, params, o.tempo);

  // Every output is created before anything is written.
  std::vector<OutputFile> outputs;
  auto midi = OutputFile::create(argument_path(o.output));
  if (auto* message = std::get_if<std::string>(&midi)) return failure(*message);
  // The MIDI file has to go in first: the writing below finds it at index 0 and takes slice i - 1
  // for index i. So outputs[3] holds slice 2, named "03.wav".
  outputs.push_back(std::move(std::get<OutputFile>(midi)));
  if (o.wav_dir) {
    const std::filesystem::path dir = argument_path(*o.wav_dir);
    std::error_code error;
    // The return value is also false for a folder that already exists, so the error code is what
    // tells a failure.
    std::filesystem::create_directories(dir, error);
    if (error || !std::filesystem::is_directory(dir)) {
      return failure("Failed to create the folder " + *o.wav_dir +
                     (error ? ": " + error.message() : ": not a folder"));
    }
    for (std::size_t i = 0; i < notes.size(); ++i) {
      auto wav = OutputFile::create(dir / slice_file_name(i));
      if (auto* message = std::get_if<std::string>(&wav)) return failure(*message);
      outputs.push_back(std::move(std::get<OutputFile>(wav)));
    }
  }

  const std::vector<std::uint8_t> bytes = slice_part_midi(notes, o.tempo);
  std::FILE* stream = outputs[0].stream();
  if (stream == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) {
    return failure("Failed to write " + o.output);
  }
  for (std::size_t i = 1; i < outputs.size(); ++i) {
    if (!write_slice(outputs[i], sample, slice_frames(sample, i - 1))) {
      return failure("Failed to write " + outputs[i].target().string());
    }
  }
  // Reached only once every write has succeeded, so a failed write returns before any output is
  // committed. Commits follow the order of creation, the MIDI file first.
  for (OutputFile& out : outputs) {
    auto committed = out.commit();
    if (auto* message = std::get_if<std::string>(&committed)) return failure(*message);
  }

  // With `-o -` the summary moves to stderr, which keeps its text out of stdout.
  std::ostream& summary = o.output == "-" ? std::cerr : std::cout;
  summary << "slices " << notes.size() << " tempo " << o.tempo << '\n';
  return 0;
}

}  // namespace zelvo::cli
