#pragma once

#include <sndfile.h>

#include <cstdint>
#include <vector>

namespace zelvo::cli {

// Whether this many stereo 32-bit float frames overflow a plain WAV's 32-bit sizes
// (about 3.4 hours at 44.1 kHz), so that the file must be RF64.
bool needs_rf64(std::uint64_t frames);

// Writes a stereo 32-bit float WAV (RF64 when asked) into an open file descriptor,
// which stays its owner's to close.
class WavWriter {
 public:
  WavWriter(int descriptor, std::uint32_t rate, bool rf64);
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool ok() const { return file_ != nullptr; }
  bool write(const std::vector<float>& interleaved);
  // Finishes the header; false when the file could not be completed.
  bool close();

 private:
  SNDFILE* file_ = nullptr;
};

}  // namespace zelvo::cli
