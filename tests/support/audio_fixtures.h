#pragma once

// Synthesized audio written with libsndfile, for tests and benchmarks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace zelvo::test {

enum class AudioFormat { Wav, Flac, OggVorbis, Mp3 };

inline constexpr std::array<AudioFormat, 4> kAllAudioFormats = {
    AudioFormat::Wav, AudioFormat::Flac, AudioFormat::OggVorbis, AudioFormat::Mp3};

// "wav", "flac", "ogg", "mp3".
const char* file_extension(AudioFormat format);

// "Wav", "Flac", "OggVorbis", "Mp3": usable in test names.
const char* format_label(AudioFormat format);
inline void PrintTo(AudioFormat format, std::ostream* out) { *out << format_label(format); }

// MP3 holds one or two channels only.
bool format_supports_channels(AudioFormat format, int channels);

// Tone frequency of `channel` in make_tones: every channel has its own.
float tone_frequency(int channel, float base_hz = 220.0f);

// Interleaved sines at amplitude 0.5, channel c at tone_frequency(c, base_hz).
std::vector<float> make_tones(std::size_t frames, int channels, int rate, float base_hz = 220.0f);

// Interleaved white noise in -amplitude..amplitude, the same for the same seed.
std::vector<float> make_noise(std::size_t frames, int channels, std::uint32_t seed,
                              float amplitude = 0.5f);

// Writes interleaved samples with libsndfile: WAV and FLAC as 16-bit PCM, Ogg
// Vorbis and MP3 (layer III) at the library's default quality. Returns an empty
// text on success, else the library's error.
[[nodiscard]] std::string write_audio_file(const std::filesystem::path& path, AudioFormat format,
                                           int rate, int channels,
                                           const std::vector<float>& interleaved);

// Writes interleaved samples in any libsndfile format code (SF_FORMAT_AIFF |
// SF_FORMAT_PCM_16 and so on), for containers and codecs outside the four.
[[nodiscard]] std::string write_sndfile_format(const std::filesystem::path& path,
                                               int sndfile_format, int rate, int channels,
                                               const std::vector<float>& interleaved);

// write_audio_file of make_tones(frames, channels, rate).
[[nodiscard]] std::string write_tone_file(const std::filesystem::path& path, AudioFormat format,
                                          int rate, int channels, std::size_t frames);

}  // namespace zelvo::test
