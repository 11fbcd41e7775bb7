#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>

#include "base/errno_text.h"

namespace zelvo::platform {

using base::errno_text;

namespace {

using Stat = struct ::stat;

// What a path that is not a regular file names, in the system's words where it has
// them.
std::string not_regular_text(mode_t mode) {
  if (S_ISDIR(mode)) return errno_text(EISDIR);
  if (S_ISFIFO(mode)) return "Is a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "Is a device";
  if (S_ISSOCK(mode)) return "Is a socket";
  return "Is not a regular file";
}

// Nothing when `status` is a regular file within the limit.
std::optional<OpenFailure> refusal(const Stat& status, std::uint64_t max_bytes) {
  if (!S_ISREG(status.st_mode))
    return OpenFailure{OpenFailure::Step::Stat, not_regular_text(status.st_mode)};
  if (static_cast<std::uint64_t>(status.st_size) > max_bytes) {
    return OpenFailure{OpenFailure::Step::TooLarge, {}};
  }
  return std::nullopt;
}

}  // namespace

bool is_regular_file_path(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  return !error && std::filesystem::is_regular_file(status);
}

std::variant<RegularFile, OpenFailure> open_regular_file(const std::filesystem::path& path,
                                                         std::uint64_t max_bytes) {
  Stat status{};
  if (::stat(path.c_str(), &status) != 0) {
    return OpenFailure{OpenFailure::Step::Stat, errno_text(errno)};
  }
  if (auto refused = refusal(status, max_bytes)) return std::move(*refused);

  // Without O_NONBLOCK, opening a FIFO waits for a writer forever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return OpenFailure{OpenFailure::Step::Open, errno_text(errno)};
  const auto fail = [fd](OpenFailure failure) {
    ::close(fd);
    return failure;
  };
  if (::fstat(fd, &status) != 0) return fail({OpenFailure::Step::Stat, errno_text(errno)});
  if (auto refused = refusal(status, max_bytes)) return fail(std::move(*refused));
  // Reads of a regular file never wait, but the stream expects a blocking descriptor.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FileHandle file(::fdopen(fd, "rb"));
  if (!file) return fail({OpenFailure::Step::Open, errno_text(errno != 0 ? errno : EIO)});
  // The stream keeps its default buffer if this fails; reading still works.
  std::setvbuf(file.get(), nullptr, _IOFBF, kFileReadBufferBytes);
  return RegularFile{std::move(file), static_cast<std::uint64_t>(status.st_size)};
}

bool seek_file(std::FILE* file, std::int64_t offset, int whence) {
  return fseeko(file, static_cast<off_t>(offset), whence) == 0;
}

std::int64_t tell_file(std::FILE* file) { return static_cast<std::int64_t>(ftello(file)); }

std::FILE* open_descriptor_stream(int descriptor, const char* mode) {
  return ::fdopen(descriptor, mode);
}

bool close_descriptor(int descriptor) { return ::close(descriptor) == 0; }

std::int64_t write_some(int descriptor, const char* bytes, std::size_t count) {
  return ::write(descriptor, bytes, count);
}

}  // namespace zelvo::platform
