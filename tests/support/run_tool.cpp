#include "support/run_tool.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

namespace zelvo::test {
namespace {

std::string quoted(const std::string& word) {
  std::string out = "'";
  for (const char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

std::string read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

ToolRun run_zelvo(const std::vector<std::string>& args, const ToolSetting& setting) {
  TempDir dir;
  std::string command;
  if (!setting.working_dir.empty()) command += "cd " + quoted(setting.working_dir.string()) + " && ";
  if (setting.max_file_kib > 0) {
    // Ignored, the signal lets the failing write return an error, as a full disk does.
    command += "trap '' XFSZ && ulimit -f " + std::to_string(setting.max_file_kib * 2) + " && ";
  }
  command += "timeout 20 " + quoted(ZELVO_EXE);
  for (const auto& a : args) command += " " + quoted(a);
  command += " </dev/null >" + quoted((dir / "out").string()) + " 2>" + quoted((dir / "err").string());
  ToolRun run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = read_text_file(dir / "out");
  run.err = read_text_file(dir / "err");
  return run;
}

}  // namespace zelvo::test
