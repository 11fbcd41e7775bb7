#include "wav_writer.h"

#include <bit>
#include <string>

#include "platform/files.h"

namespace zelvo::cli {

using platform::write_all;

namespace {

constexpr std::uint64_t kBytesPerFrame = 2 * sizeof(float);
// The RIFF and data chunk sizes are 32-bit; the header's other chunks (format,
// fact, peak) take far less than this margin.
constexpr std::uint64_t kLargestPlainData = 0xFFFFFFFFull - 4096;
constexpr std::uint32_t kSizeInDs64 = 0xFFFFFFFFu;
constexpr std::uint16_t kIeeeFloat = 3;

// The frames are written as they are in memory, which must be WAV's byte order.
static_assert(std::endian::native == std::endian::little);

void append_16(std::string& out, std::uint16_t value) {
  out += static_cast<char>(value);
  out += static_cast<char>(value >> 8);
}

void append_32(std::string& out, std::uint32_t value) {
  append_16(out, static_cast<std::uint16_t>(value));
  append_16(out, static_cast<std::uint16_t>(value >> 16));
}

void append_64(std::string& out, std::uint64_t value) {
  append_32(out, static_cast<std::uint32_t>(value));
  append_32(out, static_cast<std::uint32_t>(value >> 32));
}

// The header of a stereo float WAV holding `frames` frames: RIFF with format, fact
// and data chunks, or RF64 with its ds64 chunk in front when the sizes need it.
std::string streamed_header(std::uint32_t rate, std::uint64_t frames) {
  const std::uint64_t data_bytes = frames * kBytesPerFrame;
  const bool rf64 = needs_rf64(frames);
  std::string format;
  append_16(format, kIeeeFloat);
  append_16(format, 2);
  append_32(format, rate);
  append_32(format, static_cast<std::uint32_t>(rate * kBytesPerFrame));
  append_16(format, static_cast<std::uint16_t>(kBytesPerFrame));
  append_16(format, 32);

  std::string chunks = "WAVE";
  if (rf64) {
    // RIFF size, data size, frame count, and an empty table.
    chunks += "ds64";
    append_32(chunks, 28);
    append_64(chunks, 4 + 36 + 24 + 8 + data_bytes);
    append_64(chunks, data_bytes);
    append_64(chunks, frames);
    append_32(chunks, 0);
  }
  chunks += "fmt ";
  append_32(chunks, static_cast<std::uint32_t>(format.size()));
  chunks += format;
  if (!rf64) {
    chunks += "fact";
    append_32(chunks, 4);
    append_32(chunks, static_cast<std::uint32_t>(frames));
  }
  chunks += "data";
  append_32(chunks, rf64 ? kSizeInDs64 : static_cast<std::uint32_t>(data_bytes));

  std::string header = rf64 ? "RF64" : "RIFF";
  append_32(header, rf64 ? kSizeInDs64 : static_cast<std::uint32_t>(chunks.size() + data_bytes));
  return header + chunks;
}

}  // namespace

bool needs_rf64(std::uint64_t frames) { return frames > kLargestPlainData / kBytesPerFrame; }

WavWriter::WavWriter(int descriptor, std::uint32_t rate, bool rf64) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = 2;
  info.format = (rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | SF_FORMAT_FLOAT;
  file_ = sf_open_fd(descriptor, SFM_WRITE, &info, SF_FALSE);
}

WavWriter::WavWriter(int descriptor, std::uint32_t rate, std::uint64_t frames, Streamed)
    : stream_(descriptor), frames_left_(frames) {
  const std::string header = streamed_header(rate, frames);
  stream_ok_ = write_all(descriptor, header.data(), header.size());
}

WavWriter::~WavWriter() { close(); }

bool WavWriter::write(const std::vector<float>& interleaved) {
  const auto frames = static_cast<sf_count_t>(interleaved.size() / 2);
  if (file_ != nullptr) return sf_writef_float(file_, interleaved.data(), frames) == frames;
  // More frames than the header gives would make another file of it.
  const auto count = static_cast<std::uint64_t>(frames);
  stream_ok_ = stream_ok_ && count <= frames_left_ &&
               write_all(stream_, reinterpret_cast<const char*>(interleaved.data()),
                         static_cast<std::size_t>(count * kBytesPerFrame));
  if (stream_ok_) frames_left_ -= count;
  return stream_ok_;
}

bool WavWriter::close() {
  if (stream_ >= 0) {
    stream_ = -1;
    return stream_ok_ && frames_left_ == 0;
  }
  if (file_ == nullptr) return true;
  // Writes the final header; a full disk shows here, or in sf_error.
  const bool complete = sf_error(file_) == SF_ERR_NO_ERROR;
  const bool closed = sf_close(file_) == 0;
  file_ = nullptr;
  return complete && closed;
}

}  // namespace zelvo::cli
