#include "sample/decode.h"

#include <array>
#include <string_view>
#include <system_error>

#include "sample/file_io.h"
#include "sample/path_text.h"
#include "sample/stream_decoders.h"

namespace zelvo {
namespace {

constexpr std::array<std::string_view, 4> kAcceptedExtensions = {"wav", "flac", "mp3", "ogg"};

// The extension as text with ASCII letters lower-cased; empty when there is none or
// it is not valid Unicode.
std::string lower_case_extension(const std::filesystem::path& file_name) {
  const auto extension = file_name_extension(file_name.native());
  if (!extension) return {};
  auto text = native_path_text(*extension);
  if (!text) return {};
  for (char& c : *text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return *text;
}

bool is_accepted_extension(std::string_view extension) {
  for (std::string_view accepted : kAcceptedExtensions) {
    if (extension == accepted) return true;
  }
  return false;
}

}  // namespace

std::variant<DecodedAudio, DecodeError> decode_audio_frames(const std::filesystem::path& path,
                                                            std::stop_token stop) {
  const std::filesystem::path file_name = path.filename();
  const std::string extension = lower_case_extension(file_name);
  if (!is_accepted_extension(extension)) {
    return DecodeError{"Unsupported file extension '." + extension + "'"};
  }

  auto opened = open_regular_file(path, kMaxSampleFileBytes);
  if (auto* failure = std::get_if<OpenFailure>(&opened)) {
    switch (failure->step) {
      case OpenFailure::Step::Stat:
        return DecodeError{"Failed to stat file: " + failure->text};
      case OpenFailure::Step::TooLarge:
        return DecodeError{"Audio file exceeds 100 MB limit"};
      case OpenFailure::Step::Open:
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
  return audio;
}

std::variant<SampleData, DecodeError> decode_sample_file(const std::filesystem::path& path,
                                                         std::stop_token stop) {
  auto decoded = decode_audio_frames(path, stop);
  if (auto* error = std::get_if<DecodeError>(&decoded)) return *error;
  if (stop.stop_requested()) return cancelled_decode();
  auto& audio = std::get<DecodedAudio>(decoded);
  return SampleData(std::move(audio.name), std::move(audio.path), audio.sample_rate,
                    std::move(audio.left), std::move(audio.right));
}

}  // namespace zelvo
