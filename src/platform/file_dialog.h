#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace zelvo::platform {

// A named set of file extensions (without the dot), matched in any letter case.
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

// The operating system's file-open dialog.
class FileDialog {
 public:
  virtual ~FileDialog() = default;
  // Blocks until the user has picked one file or cancelled; nothing when cancelled
  // or when no dialog could be shown. The dialog opens in `folder`, or where it
  // likes when that is empty. Called on a thread of its own, never on the GUI or
  // audio thread. Once `stop` is requested the dialog closes and gives nothing.
  virtual std::optional<std::filesystem::path> pick_file(const std::vector<FileFilter>& filters,
                                                         const std::filesystem::path& folder,
                                                         std::stop_token stop) = 0;
};

// The dialog of this platform: on Linux zenity, else kdialog, run as a child process;
// on Windows the system's IFileOpenDialog.
std::shared_ptr<FileDialog> make_system_file_dialog();

}  // namespace zelvo::platform
