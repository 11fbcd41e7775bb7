#include <sndfile.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "sample/stream_decoders.h"

namespace zelvo::sample {

using platform::file_length;
using platform::seek_file;
using platform::tell_file;

namespace {

// Interleaved samples per read; the frames per read shrink as channels grow.
constexpr std::size_t kReadBufferSamples = 16384;

struct SndfileCloser {
  void operator()(SNDFILE* sound) const { sf_close(sound); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

sf_count_t virtual_length(void* user) { return file_length(static_cast<std::FILE*>(user)); }

sf_count_t virtual_seek(sf_count_t offset, int whence, void* user) {
  auto* file = static_cast<std::FILE*>(user);
  if (!seek_file(file, offset, whence)) return -1;
  return tell_file(file);
}

sf_count_t virtual_read(void* buffer, sf_count_t count, void* user) {
  if (count <= 0) return 0;
  return static_cast<sf_count_t>(
      std::fread(buffer, 1, static_cast<std::size_t>(count), static_cast<std::FILE*>(user)));
}

sf_count_t virtual_tell(void* user) { return tell_file(static_cast<std::FILE*>(user)); }

std::string format_name(int format) {
  SF_FORMAT_INFO info{};
  info.format = format;
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof(info)) != 0 || info.name == nullptr) {
    return "format " + std::to_string(format);
  }
  return info.name;
}

bool is_accepted_container(int major) {
  return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64 ||
         major == SF_FORMAT_FLAC;
}

// Bytes per sample of uncompressed encodings; 0 for compressed ones.
std::uint64_t pcm_bytes_per_sample(int subtype) {
  switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
      return 1;
    case SF_FORMAT_PCM_16:
      return 2;
    case SF_FORMAT_PCM_24:
      return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
      return 4;
    case SF_FORMAT_DOUBLE:
      return 8;
    default:
      return 0;
  }
}

std::uint64_t plausible_frames(const SF_INFO& info, std::uintmax_t file_size) {
  // FLAC reports its sample width as a PCM subtype, but it is compressed.
  const bool compressed_container = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC;
  const std::uint64_t bytes =
      compressed_container ? 0 : pcm_bytes_per_sample(info.format & SF_FORMAT_SUBMASK);
  if (bytes == 0) return file_size * kReserveFramesPerCompressedByte;
  return file_size / (bytes * static_cast<std::uint64_t>(info.channels));
}

// The frames the file says it holds: FLAC's stream info, a WAV's data chunk over
// its frame size (uncompressed encodings only). Nothing when it does not say.
std::optional<std::uint64_t> declared_frames(std::FILE* file, const SF_INFO& info) {
  if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) {
    if (info.frames <= 0 || info.frames == SF_COUNT_MAX) return std::nullopt;
    return static_cast<std::uint64_t>(info.frames);
  }
  const std::uint64_t frame_bytes = pcm_bytes_per_sample(info.format & SF_FORMAT_SUBMASK) *
                                    static_cast<std::uint64_t>(info.channels);
  if (frame_bytes == 0) return std::nullopt;
  const std::optional<std::uint64_t> data_bytes = wav_declared_data_bytes(file);
  if (!data_bytes) return std::nullopt;
  return *data_bytes / frame_bytes;
}

// The first bytes of an ID3v2 tag or of an MPEG audio frame (its 11-bit sync), as
// libsndfile's own probe recognises MPEG audio. The file is left at its start.
bool starts_like_mpeg_audio(std::FILE* file) {
  std::array<unsigned char, 3> start{};
  const bool read = seek_file(file, 0, SEEK_SET) &&
                    std::fread(start.data(), 1, start.size(), file) == start.size();
  seek_file(file, 0, SEEK_SET);
  if (!read) return false;
  const bool id3 = start[0] == 'I' && start[1] == 'D' && start[2] == '3';
  const bool frame_sync = start[0] == 0xFF && (start[1] & 0xE0) == 0xE0;
  return id3 || frame_sync;
}

}  // namespace

StreamResult decode_sndfile_stream(std::FILE* file, std::uintmax_t file_size,
                                   std::stop_token stop) {
  SF_VIRTUAL_IO io{virtual_length, virtual_seek, virtual_read, nullptr, virtual_tell};
  SF_INFO info{};
  SndfileHandle sound;
  std::string failure;
  {
    // libsndfile keeps the error of a failed open in one process-wide slot, so
    // opens are serialised until the text has been read.
    static std::mutex open_mutex;
    const std::lock_guard lock(open_mutex);
    sound.reset(sf_open_virtual(&io, SFM_READ, &info, file));
    if (!sound) failure = sf_strerror(nullptr);
  }
  if (!sound) {
    // libsndfile says "File does not exist or is not a regular file (possibly a
    // pipe?)" for MPEG audio that libmpg123 could not open: here the file is open
    // and regular, and the real cause is its content.
    if (starts_like_mpeg_audio(file)) return DecodeError{std::string(kInvalidMpegText)};
    return DecodeError{"Unsupported audio format: " + failure};
  }

  const int major = info.format & SF_FORMAT_TYPEMASK;
  if (major == SF_FORMAT_MPEG) {
    // libsndfile trims MP3 encoder delay and padding; libmpg123 is driven directly
    // so that they stay.
    sound.reset();
    return decode_mpeg_stream(file, file_size, stop);
  }
  if (!is_accepted_container(major)) {
    return DecodeError{"Unsupported audio format: " + format_name(major) + " is not supported"};
  }
  if (info.channels < 1) return DecodeError{"No audio track found"};

  DecodedStream stream;
  // libsndfile refuses rates below 1 on open, so the fallback is for completeness.
  stream.sample_rate = info.samplerate > 0
                           ? static_cast<float>(static_cast<unsigned>(info.samplerate))
                           : kUndeclaredSampleRate;
  const std::uint64_t cap = frame_cap_for(stream.sample_rate);
  StereoFrameSink sink(cap);
  sink.reserve(frames_to_reserve(info.frames, cap, plausible_frames(info, file_size)));

  const auto channels = static_cast<std::size_t>(info.channels);
  const std::size_t frames_per_read = std::max<std::size_t>(kReadBufferSamples / channels, 1);
  std::vector<float> buffer(frames_per_read * channels);
  for (;;) {
    if (stop.stop_requested()) return cancelled_decode();
    // The end of the stream or a failed read ends decoding; what was read stays.
    const sf_count_t got =
        sf_readf_float(sound.get(), buffer.data(), static_cast<sf_count_t>(frames_per_read));
    if (got <= 0) break;
    if (!sink.append(buffer.data(), static_cast<std::size_t>(got), channels)) break;
  }
  const bool capped = sink.full();
  sink.take(stream.left, stream.right);
  sound.reset();
  const std::optional<std::uint64_t> declared = declared_frames(file, info);
  if (!capped && declared && *declared > stream.left.size()) {
    stream.warning = "File is cut short: " + std::to_string(stream.left.size()) + " of " +
                     std::to_string(*declared) + " frames";
  }
  return stream;
}

}  // namespace zelvo::sample
