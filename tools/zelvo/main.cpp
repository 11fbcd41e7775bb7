// zelvo: render, analyse and list parameters exactly as the instrument does.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"

namespace zelvo::cli {

int usage_error(const std::string& message) {
  std::cerr << "zelvo: " << message << '\n';
  return 2;
}

namespace {

constexpr const char* kHelp =
    "usage: zelvo params\n"
    "       zelvo analyze [FILE] [--set ID=VALUE]... [--normalize] "
    "[--chop transient|beat16|region8|manual]\n"
    "       zelvo render [OPTIONS] -o OUT.wav\n";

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
  if (command == "render") return usage_error("render is not available in this build yet");
  return usage_error("unknown command '" + command + "'");
}

}  // namespace
}  // namespace zelvo::cli

int main(int argc, char** argv) {
  try {
    return zelvo::cli::run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::cerr << "ERROR: " << e.what() << '\n';
    return 1;
  }
}
