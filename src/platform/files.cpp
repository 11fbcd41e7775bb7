#include "platform/files.h"

namespace zelvo::platform {

std::int64_t file_length(std::FILE* file) {
  const std::int64_t position = tell_file(file);
  if (position < 0 || !seek_file(file, 0, SEEK_END)) return -1;
  const std::int64_t length = tell_file(file);
  if (!seek_file(file, position, SEEK_SET)) return -1;
  return length;
}

}  // namespace zelvo::platform
