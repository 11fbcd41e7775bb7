#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/errno_text.h"

namespace zelvo::platform {

using base::errno_text;

namespace {

// The permissions a new file gets: those of the file it replaces, else the usual
// ones under the user's umask.
mode_t permissions_for(const struct stat* existing) {
  if (existing != nullptr) return existing->st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::variant<OutputFile, std::string> OutputFile::create(const std::filesystem::path& target) {
  if (target == "-") {
    const int descriptor = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (descriptor < 0) return failed_to_create(target, errno_text(errno));
    return OutputFile(target, {}, descriptor);
  }
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && (S_ISCHR(existing.st_mode) || S_ISFIFO(existing.st_mode))) {
    // A FIFO's open waits for its reader, as a shell's redirection does.
    const int descriptor = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) return failed_to_create(target, errno_text(errno));
    return OutputFile(target, {}, descriptor);
  }
  if (exists && !S_ISREG(existing.st_mode)) {
    return failed_to_create(
        target, S_ISDIR(existing.st_mode) ? errno_text(EISDIR) : "Is not a regular file");
  }
  std::string pattern = temporary_pattern(target).string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int descriptor = ::mkstemp(buffer.data());
  if (descriptor < 0) return failed_to_create(target, errno_text(errno));
  ::fchmod(descriptor, permissions_for(exists ? &existing : nullptr));
  ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
  return OutputFile(target, std::filesystem::path(buffer.data()), descriptor);
}

std::error_code OutputFile::rename_keeping_existing(const std::filesystem::path& from,
                                                    const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return {errno, std::generic_category()};
  // A file system without the flag: a second link fails as well where the name is
  // taken, and the temporary name goes once it holds.
  if (::link(from.c_str(), to.c_str()) != 0) return {errno, std::generic_category()};
  ::unlink(from.c_str());
  return {};
}

}  // namespace zelvo::platform
