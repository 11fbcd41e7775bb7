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
  // Into a file: libsndfile writes the header and fills in its sizes at the close.
  WavWriter(int descriptor, std::uint32_t rate, bool rf64);
  // Into an output that cannot go back (a device, a pipe, standard output): the
  // header gives the sizes of `frames` frames at once (RF64 when they need it),
  // and the frames follow it as they are written.
  struct Streamed {};
  WavWriter(int descriptor, std::uint32_t rate, std::uint64_t frames, Streamed);
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool ok() const { return file_ != nullptr || stream_ok_; }
  bool write(const std::vector<float>& interleaved);
  // Finishes the file; false when it could not be completed (a streamed one also
  // when fewer frames were written than its header gives).
  bool close();

 private:
  SNDFILE* file_ = nullptr;
  // A streamed output.
  int stream_ = -1;
  bool stream_ok_ = false;
  std::uint64_t frames_left_ = 0;
};

}  // namespace zelvo::cli
