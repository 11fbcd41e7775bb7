#include <array>
#include <cstring>

#include "platform/files.h"
#include "sample/stream_decoders.h"

namespace zelvo::sample {

using platform::seek_file;

namespace {

// Chunks looked at before the data chunk; real files have a handful.
constexpr int kMaxChunksBeforeData = 1000;
// A plain WAV's data size when the writer could not go back to fill it in.
constexpr std::uint32_t kUnknownSize = 0xFFFFFFFFu;

std::uint32_t little_endian_32(const unsigned char* bytes) {
  return bytes[0] | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16) |
         (std::uint32_t{bytes[3]} << 24);
}

std::uint64_t little_endian_64(const unsigned char* bytes) {
  return little_endian_32(bytes) | (std::uint64_t{little_endian_32(bytes + 4)} << 32);
}

bool read_exactly(std::FILE* file, unsigned char* into, std::size_t count) {
  return std::fread(into, 1, count, file) == count;
}

}  // namespace

std::optional<std::uint64_t> wav_declared_data_bytes(std::FILE* file) {
  if (!seek_file(file, 0, SEEK_SET)) return std::nullopt;
  std::array<unsigned char, 12> riff{};
  const auto is = [&](std::size_t at, const char* id) {
    return std::memcmp(riff.data() + at, id, 4) == 0;
  };
  if (!read_exactly(file, riff.data(), riff.size()) || !is(8, "WAVE")) return std::nullopt;
  const bool rf64 = is(0, "RF64") || is(0, "BW64");
  if (!rf64 && !is(0, "RIFF")) return std::nullopt;

  std::optional<std::uint64_t> ds64_data_bytes;
  for (int chunk = 0; chunk < kMaxChunksBeforeData; ++chunk) {
    std::array<unsigned char, 8> header{};
    if (!read_exactly(file, header.data(), header.size())) return std::nullopt;
    const std::uint32_t size = little_endian_32(header.data() + 4);
    if (std::memcmp(header.data(), "data", 4) == 0) {
      if (rf64 && size == kUnknownSize) return ds64_data_bytes;
      if (size == 0 || size == kUnknownSize) return std::nullopt;
      return size;
    }
    if (rf64 && chunk == 0 && std::memcmp(header.data(), "ds64", 4) == 0 && size >= 16) {
      // RIFF size, then data size, each 64 bits.
      std::array<unsigned char, 16> sizes{};
      if (!read_exactly(file, sizes.data(), sizes.size())) return std::nullopt;
      ds64_data_bytes = little_endian_64(sizes.data() + 8);
      if (!seek_file(file, std::int64_t{size} - 16 + (size & 1), SEEK_CUR)) return std::nullopt;
      continue;
    }
    // Chunks are padded to an even length.
    if (!seek_file(file, std::int64_t{size} + (size & 1), SEEK_CUR)) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace zelvo::sample
