#include "sample/file_io.h"

#include <cerrno>
#include <system_error>

namespace zelvo {
namespace {

constexpr std::size_t kReadBufferBytes = 64 * 1024;

}  // namespace

std::variant<FileHandle, std::string> open_for_reading(const std::filesystem::path& path) {
  errno = 0;
#ifdef _WIN32
  FileHandle file(_wfopen(path.c_str(), L"rb"));
#else
  FileHandle file(std::fopen(path.c_str(), "rb"));
#endif
  if (!file) {
    const int error = errno != 0 ? errno : EIO;
    return std::generic_category().message(error);
  }
  // The stream keeps its default buffer if this fails; reading still works.
  std::setvbuf(file.get(), nullptr, _IOFBF, kReadBufferBytes);
  return file;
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

}  // namespace zelvo
