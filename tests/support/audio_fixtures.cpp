/*
 * Synthesizes test audio as interleaved float buffers and encodes it to disk through libsndfile.
 * The writers stack: write_tone_file makes the samples, write_audio_file turns the enum into a
 * libsndfile code, and write_sndfile_format does the actual writing. In every buffer, frame n of
 * channel c sits at n * channels + c. Errors travel back as text, where an empty string means
 * success.
 */
#include "support/audio_fixtures.h"

#include "support/sound_file.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

// libvorbisenc loses one setup block when it encodes six channels (seen with
// libvorbis 1.3.7); the leak is in the fixture writer, not in code under test. The
// sanitizer runtime looks for this name.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_encode_setup_init\n"; }

namespace zelvo::test {
namespace {

// Each code joins a container with a sample encoding. The 0 at the end is reached only by a value
// outside the enum, and sf_format_check then turns it down.
int sndfile_format(AudioFormat format) {
  switch (format) {
    case AudioFormat::Wav:
      return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case AudioFormat::Flac:
      return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case AudioFormat::OggVorbis:
      return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case AudioFormat::Mp3:
      return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  }
  return 0;
}

}  // namespace

const char* file_extension(AudioFormat format) {
  switch (format) {
    case AudioFormat::Wav:
      return "wav";
    case AudioFormat::Flac:
      return "flac";
    case AudioFormat::OggVorbis:
      return "ogg";
    case AudioFormat::Mp3:
      return "mp3";
  }
  return "";
}

const char* format_label(AudioFormat format) {
  switch (format) {
    case AudioFormat::Wav:
      return "Wav";
    case AudioFormat::Flac:
      return "Flac";
    case AudioFormat::OggVorbis:
      return "OggVorbis";
    case AudioFormat::Mp3:
      return "Mp3";
  }
  return "";
}

// Only MP3 has an upper bound here; for the others, a count too large for the library is caught by
// sf_format_check when writing.
bool format_supports_channels(AudioFormat format, int channels) {
  return channels >= 1 && (format != AudioFormat::Mp3 || channels <= 2);
}

// Channels count from 0: with a base of 220 Hz, channels 0, 1 and 2 sound at 220, 440 and 660 Hz.
float tone_frequency(int channel, float base_hz) {
  return base_hz * static_cast<float>(channel + 1);
}

std::vector<float> make_tones(std::size_t frames, int channels, int rate, float base_hz) {
  std::vector<float> samples(frames * static_cast<std::size_t>(channels));
  const double two_pi = 2.0 * std::numbers::pi;
  for (int c = 0; c < channels; ++c) {
    // Nothing keeps a tone below half the rate: at 8000 Hz and a base of 220, channel 18 asks for
    // 4180 Hz and folds back.
    const double step = two_pi * tone_frequency(c, base_hz) / rate;
    for (std::size_t n = 0; n < frames; ++n) {
      // The phase is wrapped in double so that long files stay clean.
      const double phase = std::fmod(step * static_cast<double>(n), two_pi);
      samples[n * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
          0.5f * static_cast<float>(std::sin(phase));
    }
  }
  return samples;
}

std::vector<float> make_noise(std::size_t frames, int channels, std::uint32_t seed,
                              float amplitude) {
  // The generator's sequence is fixed by the C++ standard but the distribution's is not, so
  // samples repeat for a seed within one standard library and may differ in another.
  std::mt19937 generator(seed);
  std::uniform_real_distribution<float> distribution(-amplitude, amplitude);
  std::vector<float> samples(frames * static_cast<std::size_t>(channels));
  for (float& sample : samples) sample = distribution(generator);
  return samples;
}

std::string write_audio_file(const std::filesystem::path& path, AudioFormat format, int rate,
                             int channels, const std::vector<float>& interleaved) {
  return write_sndfile_format(path, sndfile_format(format), rate, channels, interleaved);
}

std::string write_sndfile_format(const std::filesystem::path& path, int format, int rate,
                                 int channels, const std::vector<float>& interleaved) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  // Checked before opening, so a refused combination leaves an existing file untouched. It also
  // turns down a channel count below 1, which the division further down relies on.
  if (!sf_format_check(&info)) return "libsndfile cannot write this format, rate and channel count";
  SNDFILE* sound = open_sound_file(path, SFM_WRITE, &info);
  // A failed open yields no handle to ask, so the error is read through a null one.
  if (sound == nullptr) return sf_strerror(nullptr);
  // The division drops a trailing partial frame: 7 samples in 2 channels make 3 frames.
  const auto frames =
      static_cast<sf_count_t>(interleaved.size() / static_cast<std::size_t>(channels));
  // Written in blocks: libvorbis crashes on one very large write.
  constexpr sf_count_t kBlockFrames = 4096;
  std::string error;
  // 10000 frames go out as 4096, 4096 and 1808. The first short write ends the loop.
  for (sf_count_t done = 0; done < frames && error.empty(); done += kBlockFrames) {
    const sf_count_t count = std::min(kBlockFrames, frames - done);
    const float* block = interleaved.data() + done * channels;
    if (sf_writef_float(sound, block, count) != count) error = sf_strerror(sound);
  }
  // Closing also finishes the file, so it can fail by itself. It runs after a failed write too,
  // and the earlier error is the one kept.
  if (sf_close(sound) != 0 && error.empty()) error = "closing the file failed";
  return error;
}

std::string write_tone_file(const std::filesystem::path& path, AudioFormat format, int rate,
                            int channels, std::size_t frames) {
  return write_audio_file(path, format, rate, channels, make_tones(frames, channels, rate));
}

}  // namespace zelvo::test
