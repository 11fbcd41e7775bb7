#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>

namespace zelvo {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens a file for binary reading with a 64 KiB buffer; on failure, the system's
// error text.
std::variant<FileHandle, std::string> open_for_reading(const std::filesystem::path& path);

// 64-bit seek and tell (long is 32 bits on Windows). Seek returns false on error,
// tell returns -1.
bool seek_file(std::FILE* file, std::int64_t offset, int whence);
std::int64_t tell_file(std::FILE* file);

// Length of an open file in bytes, the position left unchanged; -1 on error.
std::int64_t file_length(std::FILE* file);

}  // namespace zelvo
