#pragma once

#include <string>
#include <vector>

namespace zelvo::platform {

// The program's arguments after its name, as UTF-8. On Windows they are read from
// the UTF-16 command line: argv holds them in the ANSI code page, which cannot name
// every file.
std::vector<std::string> program_arguments(int argc, char** argv);

// While it lives, standard output and error are written as on Linux: "\n" line
// ends, and UTF-8 on a console (restored after). Nothing to do but on Windows.
class ConsoleOutput {
 public:
  ConsoleOutput();
  ~ConsoleOutput();  // NOLINT(performance-trivially-destructible): Windows restores the page
  ConsoleOutput(const ConsoleOutput&) = delete;
  ConsoleOutput& operator=(const ConsoleOutput&) = delete;

 private:
  [[maybe_unused]] unsigned int console_page_ = 0;  // Windows: 0 without a console
};

}  // namespace zelvo::platform
