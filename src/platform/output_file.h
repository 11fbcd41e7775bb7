#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

namespace zelvo::platform {

// An output written to a temporary file beside its target and renamed into place
// only when complete, so that a run that fails leaves an earlier file untouched and
// no partial file behind. The temporary file goes when the object does, unless it
// was committed. Standard output ("-"), character devices and FIFOs ("/dev/null",
// a pipe, "NUL" on Windows) are written directly.
class OutputFile {
 public:
  // Creates the temporary file, or opens a direct output; on failure, the message
  // to show. Any other target that exists and is not a regular file (a folder, a
  // socket, a disk) is refused.
  static std::variant<OutputFile, std::string> create(const std::filesystem::path& target);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  OutputFile(const OutputFile&) = delete;
  ~OutputFile();

  const std::filesystem::path& target() const { return target_; }
  // Written in place, where nothing can be patched afterwards: no temporary file.
  bool direct() const { return temporary_.empty(); }
  // The open temporary file, for writers that take a descriptor (and leave it open).
  int descriptor() const { return descriptor_; }
  // The same file as a stream, for text writers.
  std::FILE* stream();

  // Closes the temporary file and renames it onto the target (a direct output is
  // only closed); the message when anything written to it, the close or the rename
  // failed.
  std::variant<std::monostate, std::string> commit();

  // As commit, but a target that exists by then is kept and nothing is moved onto
  // it (a new file that another writer may be making at the same moment).
  struct TargetExists {};
  std::variant<std::monostate, TargetExists, std::string> commit_without_replacing();

 private:
  OutputFile(std::filesystem::path target, std::filesystem::path temporary, int descriptor)
      : target_(std::move(target)), temporary_(std::move(temporary)), descriptor_(descriptor) {}
  // Closes the stream or the descriptor; false when a write or the close failed.
  bool close();
  // The temporary file's name beside `target`, with the XXXXXX a unique name takes.
  static std::filesystem::path temporary_pattern(const std::filesystem::path& target);
  static std::string failed_to_create(const std::filesystem::path& target, const std::string& why);
  // Renames `from` to `to` unless `to` exists (std::errc::file_exists then).
  static std::error_code rename_keeping_existing(const std::filesystem::path& from,
                                                 const std::filesystem::path& to);
  // Closes the file; the message when anything written to it or the close failed.
  std::optional<std::string> finish_writing();

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int descriptor_ = -1;
  std::FILE* stream_ = nullptr;
  bool committed_ = false;
};

}  // namespace zelvo::platform
