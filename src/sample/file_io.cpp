/*
 * Opens a regular file of limited size as a buffered binary stream, and seeks in and measures
 * streams through 64-bit offsets. Opening checks the path, opens it, then checks the open file
 * again, since the path may name something else by then; the size returned comes from that second
 * check. Each failure names the step that failed, with the system's text where there is one.
 */
#include "sample/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cerrno>
#include <optional>
#include <system_error>

namespace zelvo {
namespace {

constexpr std::size_t kReadBufferBytes = 64 * 1024;

// The generic category is the one for errno values, so error must be one of those.
std::string system_text(int error) { return std::generic_category().message(error); }

#ifndef _WIN32

using Stat = struct ::stat;

// What a path that is not a regular file names, in the system's words where it has
// them.
std::string not_regular_text(mode_t mode) {
  if (S_ISDIR(mode)) return system_text(EISDIR);
  if (S_ISFIFO(mode)) return "Is a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "Is a device";
  if (S_ISSOCK(mode)) return "Is a socket";
  return "Is not a regular file";
}

// Nothing when `status` is a regular file within the limit.
std::optional<OpenFailure> refusal(const Stat& status, std::uint64_t max_bytes) {
  if (!S_ISREG(status.st_mode)) return OpenFailure{OpenFailure::Step::Stat, not_regular_text(status.st_mode)};
  // The limit itself is allowed: with max_bytes at 1000, a file of 1000 bytes passes and one of
  // 1001 is refused.
  if (static_cast<std::uint64_t>(status.st_size) > max_bytes) {
    return OpenFailure{OpenFailure::Step::TooLarge, {}};
  }
  return std::nullopt;
}

#endif

}  // namespace

std::variant<RegularFile, OpenFailure> open_regular_file(const std::filesystem::path& path,
                                                         std::uint64_t max_bytes) {
#ifndef _WIN32
  Stat status{};
  if (::stat(path.c_str(), &status) != 0) return OpenFailure{OpenFailure::Step::Stat, system_text(errno)};
  // Refuses devices and pipes before they are opened, since opening one can have effects of its
  // own.
  if (auto refused = refusal(status, max_bytes)) return std::move(*refused);

  // Without O_NONBLOCK, opening a FIFO waits for a writer forever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return OpenFailure{OpenFailure::Step::Open, system_text(errno)};
  // For use only while fd is still ours: once fdopen succeeds, the stream owns it. The failure
  // passed in is built before close runs, so close cannot change the errno it reports.
  const auto fail = [fd](OpenFailure failure) {
    ::close(fd);
    return failure;
  };
  if (::fstat(fd, &status) != 0) return fail({OpenFailure::Step::Stat, system_text(errno)});
  if (auto refused = refusal(status, max_bytes)) return fail(std::move(*refused));
  // Reads of a regular file never wait, but the stream expects a blocking descriptor.
  const int flags = ::fcntl(fd, F_GETFL);
  // Clears this one flag and keeps the others.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FileHandle file(::fdopen(fd, "rb"));
  if (!file) return fail({OpenFailure::Step::Open, system_text(errno != 0 ? errno : EIO)});
#else
  struct _stat64 status {};
  if (_wstat64(path.c_str(), &status) != 0) return OpenFailure{OpenFailure::Step::Stat, system_text(errno)};
  if ((status.st_mode & _S_IFMT) == _S_IFDIR) return OpenFailure{OpenFailure::Step::Stat, system_text(EISDIR)};
  if ((status.st_mode & _S_IFMT) != _S_IFREG) {
    return OpenFailure{OpenFailure::Step::Stat, "Is not a regular file"};
  }
  if (static_cast<std::uint64_t>(status.st_size) > max_bytes) return OpenFailure{OpenFailure::Step::TooLarge, {}};
  // Cleared so that an older value is not reported: if the open fails without setting errno, EIO
  // stands in.
  errno = 0;
  FileHandle file(_wfopen(path.c_str(), L"rb"));
  if (!file) return OpenFailure{OpenFailure::Step::Open, system_text(errno != 0 ? errno : EIO)};
  if (_fstat64(_fileno(file.get()), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
    return OpenFailure{OpenFailure::Step::Stat, "Is not a regular file"};
  }
  if (static_cast<std::uint64_t>(status.st_size) > max_bytes) return OpenFailure{OpenFailure::Step::TooLarge, {}};
#endif
  // The stream keeps its default buffer if this fails; reading still works.
  std::setvbuf(file.get(), nullptr, _IOFBF, kReadBufferBytes);
  return RegularFile{std::move(file), static_cast<std::uint64_t>(status.st_size)};
}

bool seek_file(std::FILE* file, std::int64_t offset, int whence) {
#ifdef _WIN32
  // A long has 32 bits on Windows, so plain fseek could not take offsets past 2 GiB.
  return _fseeki64(file, offset, whence) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), whence) == 0;
#endif
}

std::int64_t tell_file(std::FILE* file) {
#ifdef _WIN32
  return _ftelli64(file);
#else
  return static_cast<std::int64_t>(ftello(file));
#endif
}

// Measures by seeking to the end, then goes back to where the stream was: at byte 44 of 1000 it
// returns 1000 and leaves the position at 44. Failure gives -1, as in tell_file.
std::int64_t file_length(std::FILE* file) {
  const std::int64_t position = tell_file(file);
  if (position < 0 || !seek_file(file, 0, SEEK_END)) return -1;
  const std::int64_t length = tell_file(file);
  if (!seek_file(file, position, SEEK_SET)) return -1;
  return length;
}

}  // namespace zelvo
