#include "platform/files.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <system_error>

#include "base/errno_text.h"

namespace zelvo::platform {

using base::errno_text;

namespace {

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
      return errno_text(ENOENT);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return errno_text(EACCES);
    case ERROR_FILENAME_EXCED_RANGE:
      return errno_text(ENAMETOOLONG);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return errno_text(ENOMEM);
    default:
      return std::system_category().message(static_cast<int>(error));
  }
}

std::uint64_t file_size(DWORD high, DWORD low) {
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

struct HandleCloser {
  HANDLE handle;
  ~HandleCloser() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

}  // namespace

std::wstring system_path(const std::filesystem::path& path) {
  const std::wstring& native = path.native();
  if (native.empty() || native.rfind(LR"(\\?\)", 0) == 0) return native;
  // Made absolute and normalised first: the prefix turns off the system's own
  // handling of "/", "." and "..".
  std::wstring full(native.size() + MAX_PATH, L'\0');
  DWORD length =
      GetFullPathNameW(native.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length >= full.size()) {
    full.resize(length);
    length =
        GetFullPathNameW(native.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (length == 0 || length >= full.size()) return native;
  full.resize(length);
  if (full.size() < MAX_PATH) return native;
  if (full.rfind(LR"(\\)", 0) == 0) return LR"(\\?\UNC\)" + full.substr(2);  // \\server\share
  return LR"(\\?\)" + full;
}

bool is_regular_file_path(const std::filesystem::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  if (!GetFileAttributesExW(system_path(path).c_str(), GetFileExInfoStandard, &attributes))
    return false;
  return (attributes.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

std::variant<RegularFile, OpenFailure> open_regular_file(const std::filesystem::path& path,
                                                         std::uint64_t max_bytes) {
  // Metadata of the path first, then a handle, whose file is checked again: the path
  // may have been swapped in between.
  const std::wstring name = system_path(path);
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &attributes)) {
    return OpenFailure{OpenFailure::Step::Stat, win32_text(GetLastError())};
  }
  if (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    return OpenFailure{OpenFailure::Step::Stat, errno_text(EISDIR)};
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
  if (GetFileType(opened.handle) != FILE_TYPE_DISK)
    return OpenFailure{OpenFailure::Step::Stat, "Is a device"};
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(opened.handle, &info)) {
    return OpenFailure{OpenFailure::Step::Stat, win32_text(GetLastError())};
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    return OpenFailure{OpenFailure::Step::Stat, errno_text(EISDIR)};
  }
  const std::uint64_t size = file_size(info.nFileSizeHigh, info.nFileSizeLow);
  if (size > max_bytes) return OpenFailure{OpenFailure::Step::TooLarge, {}};
  // The C runtime's descriptor takes the handle over, and the stream the descriptor.
  const int fd =
      _open_osfhandle(reinterpret_cast<std::intptr_t>(opened.handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) return OpenFailure{OpenFailure::Step::Open, errno_text(errno != 0 ? errno : EIO)};
  opened.handle = INVALID_HANDLE_VALUE;
  FileHandle file(_fdopen(fd, "rb"));
  if (!file) {
    const int error = errno != 0 ? errno : EIO;
    _close(fd);
    return OpenFailure{OpenFailure::Step::Open, errno_text(error)};
  }
  // The stream keeps its default buffer if this fails; reading still works.
  std::setvbuf(file.get(), nullptr, _IOFBF, kFileReadBufferBytes);
  return RegularFile{std::move(file), size};
}

bool seek_file(std::FILE* file, std::int64_t offset, int whence) {
  return _fseeki64(file, offset, whence) == 0;
}

std::int64_t tell_file(std::FILE* file) { return _ftelli64(file); }

std::FILE* open_descriptor_stream(int descriptor, const char* mode) {
  return _fdopen(descriptor, mode);
}

bool close_descriptor(int descriptor) { return _close(descriptor) == 0; }

std::int64_t write_some(int descriptor, const char* bytes, std::size_t count) {
  // The C runtime takes at most INT_MAX bytes a call.
  const unsigned chunk = count > 1u << 30 ? 1u << 30 : static_cast<unsigned>(count);
  return _write(descriptor, bytes, chunk);
}

}  // namespace zelvo::platform
