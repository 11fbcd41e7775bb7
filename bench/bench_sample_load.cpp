// Loading a 60-second stereo 44.1 kHz file in each format: a bare libsndfile read
// of the whole file, the decoder that the instrument uses, and the analysis that
// building a SampleData runs on the decoded frames. Also the whole load of a
// 60-second stereo WAV at 7999 Hz, which is upsampled to 15998 Hz first.

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <string>
#include <variant>
#include <vector>

#include "bench_fixtures.h"
#include "sample/decode.h"
#include "sample/sample_data.h"

namespace {

using zelvo::test::AudioFormat;

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr std::size_t kFrames = 60 * kRate;

// The four files, written once on first use and removed at exit.
const std::filesystem::path& fixture_path(AudioFormat format) {
  static const auto paths = [] {
    // Noise over tones: the codecs cannot shrink it to nothing.
    std::vector<float> signal = zelvo::test::make_tones(kFrames, kChannels, kRate);
    const std::vector<float> noise = zelvo::test::make_noise(kFrames, kChannels, 1, 0.1f);
    for (std::size_t i = 0; i < signal.size(); ++i) signal[i] += noise[i];
    return zelvo::bench::write_fixtures("sixty-seconds", zelvo::test::kAllAudioFormats, kRate,
                                        kChannels, signal);
  }();
  return paths.at(format);
}

void plain_sndfile_read(benchmark::State& state, AudioFormat format) {
  const auto& path = fixture_path(format);
  for (auto _ : state) {
    SF_INFO info{};
    SNDFILE* sound = sf_open(path.string().c_str(), SFM_READ, &info);
    if (sound == nullptr) {
      state.SkipWithError(sf_strerror(nullptr));
      return;
    }
    std::vector<float> samples(static_cast<std::size_t>(info.frames) *
                               static_cast<std::size_t>(info.channels));
    benchmark::DoNotOptimize(sf_readf_float(sound, samples.data(), info.frames));
    sf_close(sound);
    benchmark::DoNotOptimize(samples.data());
  }
}

void decode_frames(benchmark::State& state, AudioFormat format) {
  const auto& path = fixture_path(format);
  for (auto _ : state) {
    auto result = zelvo::sample::decode_audio_frames(path);
    if (const auto* error = std::get_if<zelvo::sample::DecodeError>(&result)) {
      state.SkipWithError(error->message.c_str());
      return;
    }
    benchmark::DoNotOptimize(std::get<zelvo::sample::DecodedAudio>(result).left.data());
  }
}

// The SampleData construction alone: overview, transient slices and pitch.
void build_sample_data(benchmark::State& state) {
  auto decoded = zelvo::sample::decode_audio_frames(fixture_path(AudioFormat::Wav));
  if (const auto* error = std::get_if<zelvo::sample::DecodeError>(&decoded)) {
    state.SkipWithError(error->message.c_str());
    return;
  }
  const auto& audio = std::get<zelvo::sample::DecodedAudio>(decoded);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<float> left = audio.left;
    std::vector<float> right = audio.right;
    state.ResumeTiming();
    zelvo::sample::SampleData sample(audio.name, audio.path, audio.sample_rate, std::move(left),
                                     std::move(right));
    benchmark::DoNotOptimize(sample.overview().data());
  }
}

// decode_sample_file of a file below the stored rate floor: decoding, upsampling
// (twice the frames) and the analysis.
void load_low_rate_file(benchmark::State& state) {
  constexpr int kLowRate = 7999;
  static const auto paths = [] {
    const std::vector<float> signal =
        zelvo::test::make_tones(60 * kLowRate, kChannels, kLowRate, 440.0f);
    const zelvo::test::AudioFormat wav[] = {AudioFormat::Wav};
    return zelvo::bench::write_fixtures("low-rate", wav, kLowRate, kChannels, signal);
  }();
  for (auto _ : state) {
    auto result = zelvo::sample::decode_sample_file(paths.at(AudioFormat::Wav));
    if (const auto* error = std::get_if<zelvo::sample::DecodeError>(&result)) {
      state.SkipWithError(error->message.c_str());
      return;
    }
    benchmark::DoNotOptimize(std::get<zelvo::sample::SampleData>(result).overview().data());
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (AudioFormat format : zelvo::test::kAllAudioFormats) {
    const std::string label = zelvo::test::format_label(format);
    benchmark::RegisterBenchmark(("PlainSndfileRead/" + label).c_str(), plain_sndfile_read, format)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("DecodeAudioFrames/" + label).c_str(), decode_frames, format)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("SampleDataConstruction/Wav", build_sample_data)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("DecodeSampleFile/Wav7999Hz", load_low_rate_file)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
