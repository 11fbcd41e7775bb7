#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace zelvo::platform {

struct ProgramRun {
  bool started = false;  // false: the program was not found or could not be run
  bool stopped = false;  // the stop was requested and the program was killed
  int exit_status = -1;  // -1 when it did not exit normally or its status is unknown
  std::string output;    // everything it wrote to its standard output
};

// Runs a program found on PATH with an argument vector (no shell involved), its
// standard input on the null device, and waits for it, collecting its standard
// output. `argv[0]` is the program's name. Once `stop` is requested the program is
// killed and reaped, and the run ends at once. POSIX only.
ProgramRun run_program(const std::vector<std::string>& argv, std::stop_token stop = {});

}  // namespace zelvo::platform
