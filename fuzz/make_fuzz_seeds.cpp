// Writes a few tiny valid audio files, the fuzzer's starting corpus, into the
// directory given as the only argument.

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/audio_fixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  // An existing directory is fine; a failure throws, as no error_code is passed.
  std::filesystem::create_directories(dir);
  struct Seed {
    int rate;
    int channels;
    std::size_t frames;
  };
  const Seed seeds[] = {{8000, 1, 400}, {22050, 2, 1200}, {44100, 3, 300}};
  int failures = 0;
  for (zelvo::test::AudioFormat format : zelvo::test::kAllAudioFormats) {
    for (const Seed& seed : seeds) {
      // Skipped before anything is written, so an unsupported channel count is not counted as a
      // failure.
      if (!zelvo::test::format_supports_channels(format, seed.channels)) continue;
      // The name leaves out the frame count: two seeds with the same rate and channels would share
      // one file, the later replacing the earlier.
      const auto path =
          dir / ("seed-" + std::to_string(seed.rate) + "-" + std::to_string(seed.channels) + "." +
                 zelvo::test::file_extension(format));
      const std::string error =
          zelvo::test::write_tone_file(path, format, seed.rate, seed.channels, seed.frames);
      // The loop goes on after a failure, so one run reports each failed file before returning 1.
      if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", path.string().c_str(), error.c_str());
        ++failures;
      }
    }
  }
  return failures == 0 ? 0 : 1;
}
