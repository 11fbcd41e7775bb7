#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>

namespace zelvo::platform {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// A regular file open for binary reading (with a buffer of this size) and its size.
inline constexpr std::size_t kFileReadBufferBytes = 64 * 1024;
struct RegularFile {
  FileHandle file;
  std::uint64_t size = 0;
};

// Why a file was not opened (or read): the step that refused it and, for Stat,
// Open and Read, the system's text for the cause ("No such file or directory",
// "Is a directory", "Is a named pipe", ...).
struct OpenFailure {
  enum class Step { Stat, TooLarge, Open, Read };
  Step step;
  std::string text;
};

// Opens `path` (following links) if it names a regular file of at most `max_bytes`,
// without ever blocking on what it names: its metadata is read first, the file is
// then opened without waiting and the open handle checked again, so that a path
// swapped meanwhile for a FIFO, a device, a folder or a socket is refused, not read.
// A file above `max_bytes` is refused before it is opened.
std::variant<RegularFile, OpenFailure> open_regular_file(const std::filesystem::path& path,
                                                         std::uint64_t max_bytes);

// All of a regular file of at most `max_bytes`, opened as open_regular_file opens
// one. A file that grows past the cap while it is read is refused as too large.
std::variant<std::string, OpenFailure> read_regular_file(const std::filesystem::path& path,
                                                         std::uint64_t max_bytes);

// Whether `path` names a regular file (following links), long paths included.
bool is_regular_file_path(const std::filesystem::path& path);

#ifdef _WIN32
// The path as the system's wide functions take it: absolute with the \\?\ prefix
// when it is 260 characters or longer (beyond MAX_PATH), else as it is.
std::wstring system_path(const std::filesystem::path& path);
#endif

// 64-bit seek and tell (long is 32 bits on Windows). Seek returns false on error,
// tell returns -1.
bool seek_file(std::FILE* file, std::int64_t offset, int whence);
std::int64_t tell_file(std::FILE* file);

// Length of an open file in bytes, the position left unchanged; -1 on error.
std::int64_t file_length(std::FILE* file);

// A stream over an open descriptor, which it then owns; null on failure.
std::FILE* open_descriptor_stream(int descriptor, const char* mode);
// Closes a descriptor that no stream owns; false when the close failed.
bool close_descriptor(int descriptor);

// One write of up to `count` bytes to an open descriptor: how many it took, or -1
// with errno set.
std::int64_t write_some(int descriptor, const char* bytes, std::size_t count);
// Writes all of `bytes`, through short writes and interruptions; false when a
// write fails.
bool write_all(int descriptor, const char* bytes, std::size_t count);

}  // namespace zelvo::platform
