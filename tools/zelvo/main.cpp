// zelvo: render, analyse and list parameters exactly as the instrument does.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "platform/command_line.h"
#include "sample/sample_data.h"

namespace zelvo::cli {

using sample::SampleData;

// Returning the status lets a caller report and leave in one statement, `return usage_error(...)`,
// as `run` does.
int usage_error(const std::string& message) {
  std::cerr << "zelvo: " << message << '\n';
  return 2;
}

// Prints nothing when the sample carries no warning. It returns nothing either, so a warning
// leaves the exit status alone and the command goes on with the sample.
void warn_about_load(const std::string& file, const SampleData& sample) {
  if (!sample.load_warning()) return;
  std::cerr << "zelvo: warning: " << file << ": " << *sample.load_warning() << '\n';
}

namespace {

// Adjacent literals join into one string. The defaults quoted in it (44100, 512, 120) are plain
// text, so they must be edited by hand when the values used by the commands change.
constexpr const char* kHelp =
    "usage: zelvo params\n"
    "       zelvo analyze [FILE] [--set ID=VALUE]... [--normalize] "
    "[--chop transient|beat16|region8|manual]\n"
    "       zelvo render [OPTIONS] -o OUT.wav\n"
    "       zelvo slices FILE [--chop MODE] [--tempo BPM] [--set ID=VALUE]... -o OUT.mid "
    "[--wav-dir DIR]\n"
    "       zelvo presets          the factory and the user's presets (kind, name, path)\n"
    "\n"
    "render options:\n"
    "  -o OUT.wav            the WAV: a file, a device or a pipe (/dev/null), or - for stdout\n"
    "  --rate HZ             engine rate (44100)       --block N       block length (512)\n"
    "  --sample FILE         load an audio file        --preset NAME   factory preset (or 0..5)\n"
    "  --set ID=VALUE        a parameter's plain value (repeatable)\n"
    "  --normalize           trim and normalize        --chop MODE     auto slice (see analyze)\n"
    "  --note N:T:D[:V]      note N at T seconds for D seconds, velocity V in 0..1\n"
    "  --bend T:V            pitch bend, V in 0..1     --cc1 T:V       modulation wheel\n"
    "  --midi FILE           a Standard MIDI File      --length S      render S seconds\n"
    "  --tempo BPM           the song's tempo (the MIDI file's first, else 120)\n"
    "  --trace FILE          meters and playhead per block (- for stdout)\n"
    "  --state FILE          a saved state, loaded as a host opens a project (first)\n"
    "  --preset-file FILE    a user preset (or a saved state), loaded as a host loads one\n"
    "  --save-state FILE     write the state once set up, before the first block\n"
    "\n"
    "slices options:\n"
    "  -o OUT.mid            a MIDI file, format 0: a note per slice on the key that plays it\n"
    "  --chop MODE           auto slice first (see analyze)\n"
    "  --tempo BPM           the song's tempo (120): synced, the notes lie on its beats\n"
    "  --set ID=VALUE        a parameter's plain value (repeatable)\n"
    "  --wav-dir DIR         one WAV per slice too (01.wav, 02.wav, ...)\n";

// Takes the first word as the command and hands it a copy of the rest: `slices a.wav -o a.mid`
// calls run_slices with "a.wav", "-o" and "a.mid". The command's result becomes the exit status
// unchanged.
int run(const std::vector<std::string>& words) {
  if (words.empty()) {
    return usage_error("missing command (params, analyze, render, slices or presets)");
  }
  const std::string& command = words[0];
  const std::vector<std::string> args(words.begin() + 1, words.end());
  // Help is recognised in first place only. `zelvo slices --help` goes to the slices parser, which
  // answers with a usage error and status 2.
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kHelp;
    return 0;
  }
  if (command == "params") return run_params(args);
  if (command == "analyze") return run_analyze(args);
  if (command == "render") return run_render(args);
  if (command == "slices") return run_slices(args);
  if (command == "presets") return run_presets(args);
  return usage_error("unknown command '" + command + "'");
}

}  // namespace
}  // namespace zelvo::cli

int main(int argc, char** argv) {
  // Declared outside the try block so that it is still alive while the handler prints its message.
  const zelvo::platform::ConsoleOutput output;
  // Covers reading the arguments as well as running the command. An exception derived from
  // std::exception, such as std::bad_alloc, ends as one line on stderr and status 1.
  try {
    return zelvo::cli::run(zelvo::platform::program_arguments(argc, argv));
  } catch (const std::exception& e) {
    std::cerr << "ERROR: " << e.what() << '\n';
    return 1;
  }
}
