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

// How the tool is started: in another folder, or with the files it writes capped
// (as on a full disk: writes past the cap fail).
struct ToolSetting {
  std::filesystem::path working_dir;
  std::size_t max_file_kib = 0;  // 0: no cap
};

// Runs the built zelvo tool as a user would, capturing its output and exit status.
// A run that has not ended after 20 seconds is stopped (status 124).
ToolRun run_zelvo(const std::vector<std::string>& args, const ToolSetting& setting = {});

std::string read_text_file(const std::filesystem::path& path);
std::vector<std::string> lines_of(const std::string& text);

}  // namespace zelvo::test
