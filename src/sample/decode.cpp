#include "sample/decode.h"

namespace zelvo {

std::variant<DecodedAudio, DecodeError> decode_audio_frames(const std::filesystem::path&) {
  return DecodeError{"not implemented"};  // placeholder
}

std::variant<SampleData, DecodeError> decode_sample_file(const std::filesystem::path& path) {
  auto decoded = decode_audio_frames(path);
  if (auto* error = std::get_if<DecodeError>(&decoded)) return *error;
  auto& audio = std::get<DecodedAudio>(decoded);
  return SampleData(std::move(audio.name), std::move(audio.path), audio.sample_rate,
                    std::move(audio.left), std::move(audio.right));
}

}  // namespace zelvo
