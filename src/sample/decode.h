#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sample/sample_data.h"

namespace zelvo::sample {

inline constexpr std::uintmax_t kMaxSampleFileBytes = 104857600;  // 100 MiB
inline constexpr float kMaxSampleSeconds = 60.0f;

// Decoded frames of an audio file before analysis.
struct DecodedAudio {
  std::string name;                 // file name, or "Sample"
  std::optional<std::string> path;  // the whole path, as path_bytes gives it
  float sample_rate = 44100.0f;     // the file's declared rate (44100 when none)
  std::vector<float> left;
  std::vector<float> right;
  // Said of a file that is kept although something is wrong with it: "File is cut
  // short: 1 of 8820 frames" for one that ends before the length its header gives.
  std::optional<std::string> warning;
};

// Error text shown to the user after "ERROR: ".
struct DecodeError {
  std::string message;
};

// The error of a decode that gave up because its stop was requested. Whoever asked
// for the stop drops the result; users never see it.
inline constexpr std::string_view kDecodeCancelledText = "Decoding was cancelled";

// Opens, decodes and closes one audio file. Blocking; never call on the audio or
// GUI thread. `stop` is polled between chunks of the stream.
std::variant<DecodedAudio, DecodeError> decode_audio_frames(const std::filesystem::path& path,
                                                            std::stop_token stop = {});

// decode_audio_frames followed by the SampleData construction (the analysis), which
// is skipped once stop is requested. Files below kMinStoredSampleRate are upsampled
// first by the smallest whole factor that reaches it (4000 Hz to 8000, 7999 Hz to
// 15998), so that they keep their pitch and length.
std::variant<SampleData, DecodeError> decode_sample_file(const std::filesystem::path& path,
                                                         std::stop_token stop = {});

}  // namespace zelvo::sample
