#include "sample/decode.h"

#include <string_view>
#include <system_error>

#include "base/ascii.h"
#include "base/audio_files.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "sample/stream_decoders.h"
#include "sample/upsample.h"

namespace zelvo::sample {

using platform::FileHandle;
using platform::OpenFailure;
using platform::RegularFile;
using platform::file_name_extension;
using platform::native_path_text;
using platform::open_regular_file;
using platform::path_bytes;

namespace {

// Why the file name's extension is refused, when it is: there is none (no dot, a
// leading dot only, a trailing dot), it is not valid Unicode, or, with its ASCII
// letters lower-cased, it is none of the audio files'.
std::optional<DecodeError> extension_refusal(const std::filesystem::path& file_name) {
  const auto extension = file_name_extension(file_name.native());
  if (!extension || extension->empty()) {
    return DecodeError{"No file extension" + base::expected_extensions_text()};
  }
  std::optional<std::string> text = native_path_text(*extension);
  if (!text) {
    return DecodeError{"File extension is not valid text" + base::expected_extensions_text()};
  }
  *text = base::ascii_lower(*text);
  if (base::is_audio_file_extension(*text)) return std::nullopt;
  return DecodeError{"Unsupported file extension '." + *text + "'"};
}

// Samples are kept at no less than kMinStoredSampleRate: a slower file is upsampled
// by a whole factor, so that it plays at its own pitch and for its own length, and
// the analysis sees its true content.
void raise_to_stored_rate(DecodedAudio& audio) {
  const std::uint32_t factor = upsampling_factor(audio.sample_rate);
  if (factor == 1) return;
  const bool mono = audio.left == audio.right;
  audio.left = upsample(audio.left, factor);
  audio.right = mono ? audio.left : upsample(audio.right, factor);
  audio.sample_rate *= static_cast<float>(factor);
}

}  // namespace

std::variant<DecodedAudio, DecodeError> decode_audio_frames(const std::filesystem::path& path,
                                                            std::stop_token stop) {
  const std::filesystem::path file_name = path.filename();
  if (auto refused = extension_refusal(file_name)) return std::move(*refused);

  auto opened = open_regular_file(path, kMaxSampleFileBytes);
  if (auto* failure = std::get_if<OpenFailure>(&opened)) {
    switch (failure->step) {
      case OpenFailure::Step::Stat:
        return DecodeError{"Failed to stat file: " + failure->text};
      case OpenFailure::Step::TooLarge:
        return DecodeError{"Audio file exceeds 100 MB limit"};
      case OpenFailure::Step::Open:
      case OpenFailure::Step::Read:  // only whole-file reads fail there
        return DecodeError{"Failed to open file: " + failure->text};
    }
  }
  const FileHandle file = std::move(std::get<RegularFile>(opened).file);
  const std::uint64_t file_size = std::get<RegularFile>(opened).size;

  // The content decides the format; Ogg has a back end of its own.
  StreamResult decoded = starts_with_ogg_page(file.get())
                             ? decode_vorbis_stream(file.get(), file_size, stop)
                             : decode_sndfile_stream(file.get(), file_size, stop);
  if (auto* error = std::get_if<DecodeError>(&decoded)) return std::move(*error);
  auto& stream = std::get<DecodedStream>(decoded);
  if (stream.left.empty()) return DecodeError{"Decoded 0 audio samples"};

  DecodedAudio audio;
  audio.name = native_path_text(file_name.native()).value_or("");
  if (audio.name.empty()) audio.name = "Sample";
  audio.path = path_bytes(path);
  audio.sample_rate = stream.sample_rate;
  audio.left = std::move(stream.left);
  audio.right = std::move(stream.right);
  audio.warning = std::move(stream.warning);
  return audio;
}

std::variant<SampleData, DecodeError> decode_sample_file(const std::filesystem::path& path,
                                                         std::stop_token stop) {
  auto decoded = decode_audio_frames(path, stop);
  if (auto* error = std::get_if<DecodeError>(&decoded)) return *error;
  if (stop.stop_requested()) return cancelled_decode();
  auto& audio = std::get<DecodedAudio>(decoded);
  raise_to_stored_rate(audio);
  if (stop.stop_requested()) return cancelled_decode();
  return SampleData(std::move(audio.name), std::move(audio.path), audio.sample_rate,
                    std::move(audio.left), std::move(audio.right), std::move(audio.warning));
}

}  // namespace zelvo::sample
