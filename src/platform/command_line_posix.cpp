/*
 * Copies the arguments after argv[0] unchanged and leaves the console as it is.
 */
#include "platform/command_line.h"

namespace zelvo::platform {

std::vector<std::string> program_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

ConsoleOutput::ConsoleOutput() = default;
ConsoleOutput::~ConsoleOutput() = default;

}  // namespace zelvo::platform
