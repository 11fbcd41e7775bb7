#pragma once

// The decoder back ends behind decode_audio_frames and what they share.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sample/decode.h"

namespace zelvo::sample {

inline constexpr float kUndeclaredSampleRate = 44100.0f;

// Largest frame count a compressed stream is assumed to hold per byte of file when
// reserving memory up front (a guess, not a limit: the lists still grow past it).
inline constexpr std::uint64_t kReserveFramesPerCompressedByte = 16;

// 60 seconds of frames at `sample_rate`, computed in single precision and truncated
// (NaN and negative give 0, values beyond the range the largest count).
std::uint64_t frame_cap_for(float sample_rate);

// How many frames to reserve for a stream that declares `declared` frames (negative
// when unknown): never more than the cap or than `plausible`, what the file size
// could hold.
std::size_t frames_to_reserve(std::int64_t declared, std::uint64_t cap, std::uint64_t plausible);

// Folds interleaved frames to stereo and stops at the frame cap.
class StereoFrameSink {
 public:
  explicit StereoFrameSink(std::uint64_t frame_cap) : frame_cap_(frame_cap) {}

  void reserve(std::size_t frames);

  // Appends `frames` frames of `channels` interleaved samples: channel 0 to the left,
  // channel 1 (or channel 0 again for mono) to the right. Returns false once the cap
  // is reached; the frames after it are dropped.
  bool append(const float* interleaved, std::size_t frames, std::size_t channels);

  bool full() const { return full_; }

  // Hands the frames over, releasing spare capacity left by a short stream.
  void take(std::vector<float>& left, std::vector<float>& right);

 private:
  template <std::size_t kFixedChannels>
  void append_channels(const float* interleaved, std::size_t frames, std::size_t channels,
                       std::size_t right_offset);

  std::uint64_t frame_cap_;
  bool full_ = false;
  std::vector<float> left_;
  std::vector<float> right_;
};

// Why a file that starts like MPEG audio did not decode.
inline constexpr std::string_view kInvalidMpegText =
    "Unsupported audio format: not a valid MP3 file (no MPEG audio frame could be decoded)";

// What a decoder returns once it notices that its stop was requested.
DecodeError cancelled_decode();

// Frames and rate of one decoded stream, possibly empty; name and path are added by
// the caller.
struct DecodedStream {
  float sample_rate = kUndeclaredSampleRate;
  std::vector<float> left;
  std::vector<float> right;
  std::optional<std::string> warning;  // see DecodedAudio
};
using StreamResult = std::variant<DecodedStream, DecodeError>;

// Probes the open file by its content and decodes WAV and FLAC with libsndfile;
// MPEG audio is handed to decode_mpeg_stream. Never given Ogg: libsndfile leaks on
// Ogg streams with broken Vorbis headers.
StreamResult decode_sndfile_stream(std::FILE* file, std::uintmax_t file_size, std::stop_token stop);

// The size its data chunk gives, when the open file is a RIFF or RF64 WAVE file
// that declares one (not 0, nor the "unknown" 0xFFFFFFFF of a streamed file). The
// file's position is left anywhere.
std::optional<std::uint64_t> wav_declared_data_bytes(std::FILE* file);

// True when the open file starts with an Ogg page's capture pattern "OggS". The
// file is left at its start.
bool starts_with_ogg_page(std::FILE* file);

// Each decoder polls `stop` between chunks and gives up with cancelled_decode().

// Decodes the first Vorbis stream from the start of the open file with
// libvorbisfile. libvorbis itself cuts the last block at the end position the
// stream declares, so the length is the one that was encoded.
StreamResult decode_vorbis_stream(std::FILE* file, std::uintmax_t file_size, std::stop_token stop);

// Decodes MPEG audio from the start of the open file with libmpg123, keeping the
// encoder delay and padding.
StreamResult decode_mpeg_stream(std::FILE* file, std::uintmax_t file_size, std::stop_token stop);

}  // namespace zelvo::sample
