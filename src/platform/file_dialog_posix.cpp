#include "platform/file_dialog.h"

#include "base/ascii.h"
#include "platform/child_process.h"

namespace zelvo::platform {
namespace {

// "*.[wW][aA][vV]": both dialogs match their patterns case-sensitively.
std::string any_case_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (const char c : extension) {
    if (base::is_ascii_letter(c)) {
      const char other = c == base::ascii_lower(c) ? base::ascii_upper(c) : base::ascii_lower(c);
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

std::vector<std::string> zenity_command(const std::vector<FileFilter>& filters,
                                        const std::filesystem::path& folder) {
  std::vector<std::string> command = {"zenity", "--file-selection"};
  // A name that ends in a slash opens its folder, with nothing chosen.
  if (!folder.empty()) command.push_back("--filename=" + (folder / "").string());
  for (const FileFilter& filter : filters) {
    command.push_back("--file-filter=" + filter.name + " | " + patterns_of(filter));
  }
  return command;
}

std::vector<std::string> kdialog_command(const std::vector<FileFilter>& filters,
                                         const std::filesystem::path& folder) {
  std::string filter_text;
  for (const FileFilter& filter : filters) {
    if (!filter_text.empty()) filter_text += '\n';
    filter_text += filter.name + " (" + patterns_of(filter) + ")";
  }
  // An empty start folder leaves the choice of folder to the dialog.
  return {"kdialog", "--getopenfilename", folder.empty() ? "" : (folder / "").string(),
          filter_text};
}

// zenity, or kdialog when zenity is not installed. Either prints the chosen path and
// a line break and exits with 0; cancelling exits with 1.
class ProgramFileDialog final : public FileDialog {
 public:
  std::optional<std::filesystem::path> pick_file(const std::vector<FileFilter>& filters,
                                                 const std::filesystem::path& folder,
                                                 std::stop_token stop) override {
    ProgramRun run = run_program(zenity_command(filters, folder), stop);
    if (!run.started) run = run_program(kdialog_command(filters, folder), stop);
    if (!run.started || run.exit_status != 0) return std::nullopt;
    std::string& path = run.output;
    if (!path.empty() && path.back() == '\n') path.pop_back();
    if (path.empty()) return std::nullopt;
    return std::filesystem::path(path);
  }
};

}  // namespace

std::shared_ptr<FileDialog> make_system_file_dialog() {
  return std::make_shared<ProgramFileDialog>();
}

}  // namespace zelvo::platform
