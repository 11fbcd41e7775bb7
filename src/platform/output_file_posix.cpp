#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>
#include <vector>

namespace zelvo::platform {
namespace {

std::string system_text(int error) { return std::generic_category().message(error); }

std::string failed_to_create(const std::filesystem::path& target, const std::string& why) {
  return "Failed to create " + target.string() + ": " + why;
}

#ifndef _WIN32

// The permissions a new file gets: those of the file it replaces, else the usual
// ones under the user's umask.
mode_t permissions_for(const struct stat* existing) {
  if (existing != nullptr) return existing->st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

#else

// An open descriptor for `target` when it names a character device or a pipe ("NUL",
// "CON", "\\.\pipe\..."); -1 otherwise.
int open_device(const std::filesystem::path& target) {
  HANDLE handle = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  const DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
    const int descriptor =
        _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (descriptor >= 0) return descriptor;
  }
  CloseHandle(handle);
  return -1;
}

#endif

}  // namespace

std::variant<OutputFile, std::string> OutputFile::create(const std::filesystem::path& target) {
  if (target == "-") {
#ifdef _WIN32
    const int descriptor = _dup(_fileno(stdout));
#else
    const int descriptor = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
#endif
    if (descriptor < 0) return failed_to_create(target, system_text(errno));
    return OutputFile(target, {}, descriptor);
  }
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  const std::string name = "." + target.filename().string() + ".zelvo-XXXXXX";
#ifndef _WIN32
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && (S_ISCHR(existing.st_mode) || S_ISFIFO(existing.st_mode))) {
    // A FIFO's open waits for its reader, as a shell's redirection does.
    const int descriptor = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) return failed_to_create(target, system_text(errno));
    return OutputFile(target, {}, descriptor);
  }
  if (exists && !S_ISREG(existing.st_mode)) {
    return failed_to_create(target, S_ISDIR(existing.st_mode) ? system_text(EISDIR)
                                                              : "Is not a regular file");
  }
  std::string pattern = (folder / name).string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int descriptor = ::mkstemp(buffer.data());
  if (descriptor < 0) return failed_to_create(target, system_text(errno));
  ::fchmod(descriptor, permissions_for(exists ? &existing : nullptr));
  ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
  return OutputFile(target, std::filesystem::path(buffer.data()), descriptor);
#else
  if (const int descriptor = open_device(target); descriptor >= 0) {
    return OutputFile(target, {}, descriptor);
  }
  struct _stat64 existing {};
  if (_wstat64(target.c_str(), &existing) == 0 && (existing.st_mode & _S_IFMT) != _S_IFREG) {
    return failed_to_create(target, "Is not a regular file");
  }
  std::wstring pattern = (folder / name).wstring();
  if (_wmktemp_s(pattern.data(), pattern.size() + 1) != 0) return failed_to_create(target, system_text(errno));
  const int descriptor = _wopen(pattern.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY,
                                _S_IREAD | _S_IWRITE);
  if (descriptor < 0) return failed_to_create(target, system_text(errno));
  return OutputFile(target, std::filesystem::path(pattern), descriptor);
#endif
}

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
  if (stream_ == nullptr && descriptor_ >= 0) {
#ifdef _WIN32
    stream_ = _fdopen(descriptor_, "wb");
#else
    stream_ = ::fdopen(descriptor_, "wb");
#endif
  }
  return stream_;
}

bool OutputFile::close() {
  bool ok = true;
  if (stream_ != nullptr) {
    // The stream owns the descriptor.
    ok = std::ferror(stream_) == 0;
    ok = std::fclose(std::exchange(stream_, nullptr)) == 0 && ok;
    descriptor_ = -1;
  } else if (descriptor_ >= 0) {
#ifdef _WIN32
    ok = _close(std::exchange(descriptor_, -1)) == 0;
#else
    ok = ::close(std::exchange(descriptor_, -1)) == 0;
#endif
  }
  return ok;
}

std::variant<std::monostate, std::string> OutputFile::commit() {
  errno = 0;
  if (!close()) return "Failed to write " + target_.string() + ": " + system_text(errno != 0 ? errno : EIO);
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

}  // namespace zelvo::platform
