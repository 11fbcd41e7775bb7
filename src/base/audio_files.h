#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zelvo::base {

// The extensions (lower case, without the dot) of the audio files samples are
// loaded from: the ones the decoder takes and the LOAD dialog shows.
inline constexpr std::array<std::string_view, 4> kAudioFileExtensions = {"wav", "flac", "mp3",
                                                                         "ogg"};

bool is_audio_file_extension(std::string_view lower_case_extension);

// " (expected .wav, .flac, .mp3 or .ogg)", for texts that refuse a file's extension.
std::string expected_extensions_text();

}  // namespace zelvo::base
