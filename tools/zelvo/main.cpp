// zelvo: render, analyse and list parameters exactly as the instrument does.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#endif

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "sample/sample_data.h"
#ifdef _WIN32
#include "platform/windows_text.h"
#endif

namespace zelvo::cli {

int usage_error(const std::string& message) {
  std::cerr << "zelvo: " << message << '\n';
  return 2;
}

void warn_about_load(const std::string& file, const SampleData& sample) {
  if (!sample.load_warning()) return;
  std::cerr << "zelvo: warning: " << file << ": " << *sample.load_warning() << '\n';
}

namespace {

constexpr const char* kHelp =
    "usage: zelvo params\n"
    "       zelvo analyze [FILE] [--set ID=VALUE]... [--normalize] "
    "[--chop transient|beat16|region8|manual]\n"
    "       zelvo render [OPTIONS] -o OUT.wav\n"
    "\n"
    "render options:\n"
    "  -o OUT.wav            the WAV, into a file, a device or a pipe (/dev/null), or - for stdout\n"
    "  --rate HZ             engine rate (44100)       --block N       block length (512)\n"
    "  --sample FILE         load an audio file        --preset NAME   factory preset (or 0..5)\n"
    "  --set ID=VALUE        a parameter's plain value (repeatable)\n"
    "  --normalize           trim and normalize        --chop MODE     auto slice (see analyze)\n"
    "  --note N:T:D[:V]      note N at T seconds for D seconds, velocity V in 0..1\n"
    "  --bend T:V            pitch bend, V in 0..1     --cc1 T:V       modulation wheel\n"
    "  --midi FILE           a Standard MIDI File      --length S      render S seconds\n"
    "  --trace FILE          meters and playhead per block (- for stdout)\n"
    "  --state FILE          a saved state, loaded as a host opens a project (first)\n"
    "  --save-state FILE     write the state once set up, before the first block\n";

int run(const std::vector<std::string>& words) {
  if (words.empty()) return usage_error("missing command (params, analyze or render)");
  const std::string& command = words[0];
  const std::vector<std::string> args(words.begin() + 1, words.end());
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kHelp;
    return 0;
  }
  if (command == "params") return run_params(args);
  if (command == "analyze") return run_analyze(args);
  if (command == "render") return run_render(args);
  return usage_error("unknown command '" + command + "'");
}

// The arguments after the program's name, as UTF-8. On Windows they are read from
// the UTF-16 command line: argv holds them in the ANSI code page, which cannot
// name every file.
std::vector<std::string> arguments([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef _WIN32
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return {};
  std::vector<std::string> words;
  for (int i = 1; i < count; ++i) words.push_back(fw::utf8_text(wide[i]));
  LocalFree(wide);
  return words;
#else
  return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

#ifdef _WIN32
// Output as on Linux: "\n" line ends, and UTF-8 on a console (restored at exit).
class WindowsOutput {
 public:
  WindowsOutput() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    if (console_page_ != 0) SetConsoleOutputCP(CP_UTF8);
  }
  ~WindowsOutput() {
    if (console_page_ != 0) SetConsoleOutputCP(console_page_);
  }
  WindowsOutput(const WindowsOutput&) = delete;
  WindowsOutput& operator=(const WindowsOutput&) = delete;

 private:
  UINT console_page_ = GetConsoleOutputCP();  // 0 without a console
};
#endif

}  // namespace
}  // namespace zelvo::cli

int main(int argc, char** argv) {
#ifdef _WIN32
  const zelvo::cli::WindowsOutput output;
#endif
  try {
    return zelvo::cli::run(zelvo::cli::arguments(argc, argv));
  } catch (const std::exception& e) {
    std::cerr << "ERROR: " << e.what() << '\n';
    return 1;
  }
}
