/*
 * Decodes an MPEG audio stream from an open FILE into left and right float channels through
 * libmpg123. The library pulls its bytes through two callbacks, and the FILE itself is left open
 * for the caller. Flags and output formats are set before the stream is opened, and the format is
 * read before the first frame is decoded. Failures during this setup return a DecodeError, while a
 * failure inside the decoding loop ends it and keeps the frames gathered so far.
 */
#include <mpg123.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/errno_text.h"
#include "platform/files.h"
#include "sample/stream_decoders.h"

namespace zelvo::sample {

using platform::seek_file;
using platform::tell_file;

namespace {

struct Mpg123Closer {
  void operator()(mpg123_handle* handle) const {
    mpg123_close(handle);
    mpg123_delete(handle);
  }
};
using Mpg123Handle = std::unique_ptr<mpg123_handle, Mpg123Closer>;

mpg123_ssize_t read_callback(void* user, void* buffer, std::size_t count) {
  auto* file = static_cast<std::FILE*>(user);
  const std::size_t got = std::fread(buffer, 1, count, file);
  // Zero bytes without the error flag is the end of the file and is returned as 0. Bytes that
  // arrived before an error are still handed over.
  if (got == 0 && std::ferror(file)) return -1;
  return static_cast<mpg123_ssize_t>(got);
}

// The library expects the new absolute position back, as from lseek, so it is read again after the
// seek; a failure of either step gives -1.
off_t seek_callback(void* user, off_t offset, int whence) {
  auto* file = static_cast<std::FILE*>(user);
  if (!seek_file(file, offset, whence)) return -1;
  return static_cast<off_t>(tell_file(file));
}

DecodeError decoder_error(const std::string& text) {
  return DecodeError{"Failed to create decoder: " + text};
}

// Float output at every rate the library knows, mono or stereo as the stream has.
bool accept_float_output_only(mpg123_handle* handle) {
  // A new handle accepts other encodings too, so the table is emptied first and then filled with
  // float entries alone.
  if (mpg123_format_none(handle) != MPG123_OK) return false;
  const long* rates = nullptr;
  std::size_t rate_count = 0;
  mpg123_rates(&rates, &rate_count);
  for (std::size_t i = 0; i < rate_count; ++i) {
    if (mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32) !=
        MPG123_OK) {
      return false;
    }
  }
  return true;
}

}  // namespace

StreamResult decode_mpeg_stream(std::FILE* file, std::uintmax_t file_size, std::stop_token stop) {
  // Only needed by libmpg123 releases before 1.27; harmless after.
  static std::once_flag initialised;
  std::call_once(initialised, [] { mpg123_init(); });

  int error = MPG123_OK;
  Mpg123Handle handle(mpg123_new(nullptr, &error));
  // Without a handle there is nothing to ask for its last error, so the text comes from the code
  // mpg123_new stored.
  if (!handle) return decoder_error(mpg123_plain_strerror(error));
  mpg123_handle* mh = handle.get();
  // Gapless decoding would cut the encoder delay and padding; they stay.
  if (mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0) != MPG123_OK ||
      mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0) != MPG123_OK ||
      !accept_float_output_only(mh)) {
    return decoder_error(mpg123_strerror(mh));
  }
  if (!seek_file(file, 0, SEEK_SET)) return decoder_error(base::errno_text(errno));
  if (mpg123_replace_reader_handle(mh, read_callback, seek_callback, nullptr) != MPG123_OK ||
      mpg123_open_handle(mh, file) != MPG123_OK) {
    return decoder_error(mpg123_strerror(mh));
  }
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK) {
    return decoder_error(mpg123_strerror(mh));
  }
  // The loop divides by the channel count and copies the bytes as floats, so both must hold before
  // it starts.
  if (encoding != MPG123_ENC_FLOAT_32 || channels < 1) {
    return decoder_error("no 32-bit float output for this stream");
  }

  DecodedStream stream;
  stream.sample_rate = rate > 0 ? static_cast<float>(rate) : kUndeclaredSampleRate;
  const std::uint64_t cap = frame_cap_for(stream.sample_rate);
  StereoFrameSink sink(cap);
  // The length can be an estimate, or negative when unknown, so it is passed on as a signed value.
  sink.reserve(frames_to_reserve(static_cast<std::int64_t>(mpg123_length(mh)), cap,
                                 file_size * kReserveFramesPerCompressedByte));

  std::vector<float> samples;
  for (;;) {
    if (stop.stop_requested()) return cancelled_decode();
    off_t frame_number = 0;
    unsigned char* audio = nullptr;
    std::size_t bytes = 0;
    const int status = mpg123_decode_frame(mh, &frame_number, &audio, &bytes);
    if (status == MPG123_NEW_FORMAT) {
      // A stream may switch between mono and stereo; the rate stays the first one.
      if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK ||
          encoding != MPG123_ENC_FLOAT_32 || channels < 1) {
        break;
      }
      continue;
    }
    // End of stream and read errors both end decoding; broken frames are skipped
    // inside the library.
    if (status != MPG123_OK) break;
    const auto frame_channels = static_cast<std::size_t>(channels);
    // Bytes cover all channels: 9216 bytes of stereo are 9216 / (4 * 2) = 1152 frames.
    const std::size_t frames = bytes / (sizeof(float) * frame_channels);
    if (audio == nullptr || frames == 0) continue;
    // Copied out: the library's buffer carries no alignment promise for floats.
    samples.resize(frames * frame_channels);
    std::memcpy(samples.data(), audio, samples.size() * sizeof(float));
    if (!sink.append(samples.data(), frames, frame_channels)) break;
  }
  // Every break above lands here, so a stream that ends in an error still yields its earlier
  // frames; only a stop request discards them.
  sink.take(stream.left, stream.right);
  return stream;
}

}  // namespace zelvo::sample
