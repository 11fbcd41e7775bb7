#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <optional>
#include <system_error>

namespace zelvo::platform {
namespace {

constexpr std::size_t kReadBufferBytes = 64 * 1024;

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
  if (static_cast<std::uint64_t>(status.st_size) > max_bytes) {
    return OpenFailure{OpenFailure::Step::TooLarge, {}};
  }
  return std::nullopt;
}

#else

// The errno of the common Win32 failures, so that their texts read as on POSIX
// ("No such file or directory"); the system's own text for the rest.
std::string win32_text(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return system_text(ENOENT);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return system_text(EACCES);
    case ERROR_FILENAME_EXCED_RANGE:
      return system_text(ENAMETOOLONG);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return system_text(ENOMEM);
    default:
      return std::system_category().message(static_cast<int>(error));
  }
}

std::uint64_t file_size(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }

struct HandleCloser {
  HANDLE handle;
  ~HandleCloser() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

#endif

}  // namespace

#ifdef _WIN32
std::wstring system_path(const std::filesystem::path& path) {
  const std::wstring& native = path.native();
  if (native.empty() || native.rfind(LR"(\\?\)", 0) == 0) return native;
  // Made absolute and normalised first: the prefix turns off the system's own
  // handling of "/", "." and "..".
  std::wstring full(native.size() + MAX_PATH, L'\0');
  DWORD length = GetFullPathNameW(native.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length >= full.size()) {
    full.resize(length);
    length = GetFullPathNameW(native.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (length == 0 || length >= full.size()) return native;
  full.resize(length);
  if (full.size() < MAX_PATH) return native;
  if (full.rfind(LR"(\\)", 0) == 0) return LR"(\\?\UNC\)" + full.substr(2);  // \\server\share
  return LR"(\\?\)" + full;
}
#endif

bool is_regular_file_path(const std::filesystem::path& path) {
#ifdef _WIN32
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  if (!GetFileAttributesExW(system_path(path).c_str(), GetFileExInfoStandard, &attributes)) return false;
  return (attributes.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
#else
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  return !error && std::filesystem::is_regular_file(status);
#endif
}

std::variant<RegularFile, OpenFailure> open_regular_file(const std::filesystem::path& path,
                                                         std::uint64_t max_bytes) {
#ifndef _WIN32
  Stat status{};
  if (::stat(path.c_str(), &status) != 0) return OpenFailure{OpenFailure::Step::Stat, system_text(errno)};
  if (auto refused = refusal(status, max_bytes)) return std::move(*refused);

  // Without O_NONBLOCK, opening a FIFO waits for a writer forever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return OpenFailure{OpenFailure::Step::Open, system_text(errno)};
  const auto fail = [fd](OpenFailure failure) {
    ::close(fd);
    return failure;
  };
  if (::fstat(fd, &status) != 0) return fail({OpenFailure::Step::Stat, system_text(errno)});
  if (auto refused = refusal(status, max_bytes)) return fail(std::move(*refused));
  // Reads of a regular file never wait, but the stream expects a blocking descriptor.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FileHandle file(::fdopen(fd, "rb"));
  if (!file) return fail({OpenFailure::Step::Open, system_text(errno != 0 ? errno : EIO)});
  const auto size = static_cast<std::uint64_t>(status.st_size);
#else
  // Metadata of the path first, then a handle, whose file is checked again: the path
  // may have been swapped in between.
  const std::wstring name = system_path(path);
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &attributes)) {
    return OpenFailure{OpenFailure::Step::Stat, win32_text(GetLastError())};
  }
  if (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    return OpenFailure{OpenFailure::Step::Stat, system_text(EISDIR)};
  }
  // A link's own size is 0 here: what it names is measured again once open.
  if (file_size(attributes.nFileSizeHigh, attributes.nFileSizeLow) > max_bytes) {
    return OpenFailure{OpenFailure::Step::TooLarge, {}};
  }
  HandleCloser opened{CreateFileW(name.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)};
  if (opened.handle == INVALID_HANDLE_VALUE) {
    return OpenFailure{OpenFailure::Step::Open, win32_text(GetLastError())};
  }
  if (GetFileType(opened.handle) != FILE_TYPE_DISK) return OpenFailure{OpenFailure::Step::Stat, "Is a device"};
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(opened.handle, &info)) {
    return OpenFailure{OpenFailure::Step::Stat, win32_text(GetLastError())};
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    return OpenFailure{OpenFailure::Step::Stat, system_text(EISDIR)};
  }
  const std::uint64_t size = file_size(info.nFileSizeHigh, info.nFileSizeLow);
  if (size > max_bytes) return OpenFailure{OpenFailure::Step::TooLarge, {}};
  // The C runtime's descriptor takes the handle over, and the stream the descriptor.
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(opened.handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) return OpenFailure{OpenFailure::Step::Open, system_text(errno != 0 ? errno : EIO)};
  opened.handle = INVALID_HANDLE_VALUE;
  FileHandle file(_fdopen(fd, "rb"));
  if (!file) {
    const int error = errno != 0 ? errno : EIO;
    _close(fd);
    return OpenFailure{OpenFailure::Step::Open, system_text(error)};
  }
#endif
  // The stream keeps its default buffer if this fails; reading still works.
  std::setvbuf(file.get(), nullptr, _IOFBF, kReadBufferBytes);
  return RegularFile{std::move(file), size};
}

bool seek_file(std::FILE* file, std::int64_t offset, int whence) {
#ifdef _WIN32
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

std::int64_t file_length(std::FILE* file) {
  const std::int64_t position = tell_file(file);
  if (position < 0 || !seek_file(file, 0, SEEK_END)) return -1;
  const std::int64_t length = tell_file(file);
  if (!seek_file(file, position, SEEK_SET)) return -1;
  return length;
}

}  // namespace zelvo::platform
