#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zelvo::test {

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the built zelvo tool as a user would, capturing its output and exit status.
ToolRun run_zelvo(const std::vector<std::string>& args);

std::string read_text_file(const std::filesystem::path& path);
std::vector<std::string> lines_of(const std::string& text);

}  // namespace zelvo::test
