/*
 * Carries an output from its open descriptor to its final name. Writers use the descriptor or the
 * stream made from it on demand; both commits first close it through finish_writing and only then
 * rename temporary_ to target_. committed_ is set once that succeeds, so after a failure the
 * destructor still removes the temporary file.
 */
#include "platform/output_file.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include "base/errno_text.h"
#include "platform/files.h"

namespace zelvo::platform {

std::filesystem::path OutputFile::temporary_pattern(const std::filesystem::path& target) {
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  return folder / ("." + target.filename().string() + ".zelvo-XXXXXX");
}

std::string OutputFile::failed_to_create(const std::filesystem::path& target,
                                         const std::string& why) {
  return "Failed to create " + target.string() + ": " + why;
}

// The moved-from object is left committed, with no descriptor or stream, so its destructor neither
// closes the file nor deletes the temporary one the new object now owns.
OutputFile::OutputFile(OutputFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      descriptor_(std::exchange(other.descriptor_, -1)),
      stream_(std::exchange(other.stream_, nullptr)),
      committed_(std::exchange(other.committed_, true)) {}

OutputFile::~OutputFile() {
  close();
  if (!committed_ && !direct()) {
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
  }
}

std::FILE* OutputFile::stream() {
  if (stream_ == nullptr && descriptor_ >= 0) stream_ = open_descriptor_stream(descriptor_, "wb");
  return stream_;
}

bool OutputFile::close() {
  bool ok = true;
  if (stream_ != nullptr) {
    // The stream owns the descriptor.
    ok = std::ferror(stream_) == 0;
    // fclose stands before "&& ok" so that it runs even after an earlier write error.
    ok = std::fclose(std::exchange(stream_, nullptr)) == 0 && ok;
    descriptor_ = -1;
  } else if (descriptor_ >= 0) {
    ok = close_descriptor(std::exchange(descriptor_, -1));
  }
  return ok;
}

std::optional<std::string> OutputFile::finish_writing() {
  // Cleared so that a stale errno is not reported; if the failure sets none, EIO stands in.
  errno = 0;
  if (close()) return std::nullopt;
  const int error = errno != 0 ? errno : EIO;
  return "Failed to write " + target_.string() + ": " + base::errno_text(error);
}

std::variant<std::monostate, std::string> OutputFile::commit() {
  if (auto failed = finish_writing()) return *failed;
  if (direct()) {
    committed_ = true;
    return std::monostate{};
  }
  std::error_code error;
  std::filesystem::rename(temporary_, target_, error);
  if (error) return "Failed to write " + target_.string() + ": " + error.message();
  committed_ = true;
  return std::monostate{};
}

std::variant<std::monostate, OutputFile::TargetExists, std::string>
OutputFile::commit_without_replacing() {
  if (auto failed = finish_writing()) return *failed;
  if (direct()) {
    committed_ = true;
    return std::monostate{};
  }
  const std::error_code error = rename_keeping_existing(temporary_, target_);
  // committed_ stays false here, so the destructor removes the temporary file.
  if (error == std::errc::file_exists) return TargetExists{};
  if (error) return "Failed to write " + target_.string() + ": " + error.message();
  committed_ = true;
  return std::monostate{};
}

}  // namespace zelvo::platform
