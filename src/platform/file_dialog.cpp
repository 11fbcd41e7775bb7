#include "platform/file_dialog.h"

#ifndef _WIN32
#include "platform/child_process.h"
#endif

namespace fw {
namespace {

#ifndef _WIN32

// "*.[wW][aA][vV]": both dialogs match their patterns case-sensitively.
std::string any_case_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (const char c : extension) {
    const bool lower = c >= 'a' && c <= 'z';
    const bool upper = c >= 'A' && c <= 'Z';
    if (lower || upper) {
      const char other = static_cast<char>(lower ? c - 'a' + 'A' : c - 'A' + 'a');
      pattern += '[';
      pattern += c;
      pattern += other;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

std::string patterns_of(const FileFilter& filter) {
  std::string patterns;
  for (const std::string& extension : filter.extensions) {
    if (!patterns.empty()) patterns += ' ';
    patterns += any_case_pattern(extension);
  }
  return patterns;
}

std::vector<std::string> zenity_command(const std::vector<FileFilter>& filters) {
  std::vector<std::string> command = {"zenity", "--file-selection"};
  for (const FileFilter& filter : filters) {
    command.push_back("--file-filter=" + filter.name + " | " + patterns_of(filter));
  }
  return command;
}

std::vector<std::string> kdialog_command(const std::vector<FileFilter>& filters) {
  std::string filter_text;
  for (const FileFilter& filter : filters) {
    if (!filter_text.empty()) filter_text += '\n';
    filter_text += filter.name + " (" + patterns_of(filter) + ")";
  }
  // An empty start folder leaves the choice of folder to the dialog.
  return {"kdialog", "--getopenfilename", "", filter_text};
}

// zenity, or kdialog when zenity is not installed. Either prints the chosen path and
// a line break and exits with 0; cancelling exits with 1.
class ProgramFileDialog final : public FileDialog {
 public:
  std::optional<std::filesystem::path> pick_file(const std::vector<FileFilter>& filters,
                                                 std::stop_token stop) override {
    ProgramRun run = run_program(zenity_command(filters), stop);
    if (!run.started) run = run_program(kdialog_command(filters), stop);
    if (!run.started || run.exit_status != 0) return std::nullopt;
    std::string& path = run.output;
    if (!path.empty() && path.back() == '\n') path.pop_back();
    if (path.empty()) return std::nullopt;
    return std::filesystem::path(path);
  }
};

#else

// Not yet on Windows: the IFileOpenDialog version goes here. Until then LOAD shows
// nothing and files arrive by drag and drop or paste.
class UnavailableFileDialog final : public FileDialog {
 public:
  std::optional<std::filesystem::path> pick_file(const std::vector<FileFilter>&,
                                                 std::stop_token) override {
    return std::nullopt;
  }
};

#endif

}  // namespace

std::shared_ptr<FileDialog> make_system_file_dialog() {
#ifndef _WIN32
  return std::make_shared<ProgramFileDialog>();
#else
  return std::make_shared<UnavailableFileDialog>();
#endif
}

}  // namespace fw
