/*
 * Reads whole files into memory, measures open streams and writes buffers out in full, using the
 * system-specific open_regular_file, seek_file, tell_file and write_some. A failed read comes back
 * as an OpenFailure in the variant, while the other two functions report -1 or false.
 */
#include "platform/files.h"

#include <algorithm>
#include <cerrno>

#include "base/errno_text.h"

namespace zelvo::platform {

std::variant<std::string, OpenFailure> read_regular_file(const std::filesystem::path& path,
                                                         std::uint64_t max_bytes) {
  auto opened = open_regular_file(path, max_bytes);
  if (auto* failure = std::get_if<OpenFailure>(&opened)) return std::move(*failure);
  std::FILE* file = std::get<RegularFile>(opened).file.get();
  // At most one byte past the cap, whatever the size said: the file may grow.
  std::string text;
  char block[64 * 1024];
  while (text.size() <= max_bytes) {
    const std::size_t got = std::fread(block, 1, sizeof block, file);
    // With max_bytes 100 and 150 bytes read, room is 101: text ends one byte over the cap, which
    // the TooLarge check below detects.
    const std::uint64_t room = max_bytes + 1 - text.size();
    text.append(block, static_cast<std::size_t>(std::min<std::uint64_t>(got, room)));
    if (got < sizeof block) break;
  }
  if (std::ferror(file)) {
    return OpenFailure{OpenFailure::Step::Read, base::errno_text(errno != 0 ? errno : EIO)};
  }
  if (text.size() > max_bytes) return OpenFailure{OpenFailure::Step::TooLarge, {}};
  return text;
}

std::int64_t file_length(std::FILE* file) {
  const std::int64_t position = tell_file(file);
  if (position < 0 || !seek_file(file, 0, SEEK_END)) return -1;
  // A failed tell leaves -1 here, which is returned once the position is restored.
  const std::int64_t length = tell_file(file);
  if (!seek_file(file, position, SEEK_SET)) return -1;
  return length;
}

bool write_all(int descriptor, const char* bytes, std::size_t count) {
  while (count > 0) {
    const std::int64_t written = write_some(descriptor, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    // Zero counts as failure too, since retrying a write that takes nothing could loop forever.
    if (written <= 0) return false;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace zelvo::platform
