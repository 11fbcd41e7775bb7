#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::params {

// Larger saved states are refused rather than read into memory.
inline constexpr std::size_t kMaxStateBytes = 64u << 20;

// Reads a host's state stream to its end, in chunks, since hosts may hand out
// fewer bytes than asked for. `read(buffer, size)` returns the bytes read, 0 at
// the end and a negative value on error. Nothing on error or when too large.
template <typename Read>
std::optional<std::string> read_state_stream(Read&& read) {
  constexpr std::size_t kChunk = 16384;
  std::string text;
  char buffer[kChunk];
  for (;;) {
    const std::int64_t got = read(buffer, kChunk);
    if (got == 0) return text;
    if (got < 0 || static_cast<std::uint64_t>(got) > kChunk) return std::nullopt;
    if (text.size() + static_cast<std::size_t>(got) > kMaxStateBytes) return std::nullopt;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

// Writes all of `text` to a host's stream, which may take fewer bytes per call
// than offered. `write(data, size)` returns the bytes taken; a call that takes
// nothing or fails ends the attempt.
template <typename Write>
bool write_state_stream(std::string_view text, Write&& write) {
  std::size_t done = 0;
  while (done < text.size()) {
    const std::int64_t wrote = write(text.data() + done, text.size() - done);
    if (wrote <= 0 || static_cast<std::uint64_t>(wrote) > text.size() - done) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace zelvo::params
