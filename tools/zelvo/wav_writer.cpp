#include "wav_writer.h"

namespace zelvo::cli {
namespace {

constexpr std::uint64_t kBytesPerFrame = 2 * sizeof(float);
// The RIFF and data chunk sizes are 32-bit; the header's other chunks (format,
// fact, peak) take far less than this margin.
constexpr std::uint64_t kLargestPlainData = 0xFFFFFFFFull - 4096;

}  // namespace

bool needs_rf64(std::uint64_t frames) { return frames > kLargestPlainData / kBytesPerFrame; }

WavWriter::WavWriter(int descriptor, std::uint32_t rate, bool rf64) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = 2;
  info.format = (rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | SF_FORMAT_FLOAT;
  file_ = sf_open_fd(descriptor, SFM_WRITE, &info, SF_FALSE);
}

WavWriter::~WavWriter() { close(); }

bool WavWriter::write(const std::vector<float>& interleaved) {
  const auto frames = static_cast<sf_count_t>(interleaved.size() / 2);
  return sf_writef_float(file_, interleaved.data(), frames) == frames;
}

bool WavWriter::close() {
  if (file_ == nullptr) return true;
  // Writes the final header; a full disk shows here, or in sf_error.
  const bool complete = sf_error(file_) == SF_ERR_NO_ERROR;
  const bool closed = sf_close(file_) == 0;
  file_ = nullptr;
  return complete && closed;
}

}  // namespace zelvo::cli
