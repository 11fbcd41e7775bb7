#pragma once

// Audio files for the benchmarks, written once into a folder that goes at exit.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "support/audio_fixtures.h"
#include "support/temp_dir.h"

namespace zelvo::bench {

// `samples` (interleaved, `channels` wide) written in each format as `stem.<extension>`;
// a file that cannot be written ends the program.
inline std::map<test::AudioFormat, std::filesystem::path> write_fixtures(
    const std::string& stem, std::span<const test::AudioFormat> formats, int rate, int channels,
    const std::vector<float>& samples) {
  static test::TempDir dir;
  std::map<test::AudioFormat, std::filesystem::path> written;
  for (test::AudioFormat each : formats) {
    auto path = dir / (stem + "." + test::file_extension(each));
    const std::string error = test::write_audio_file(path, each, rate, channels, samples);
    if (!error.empty()) {
      std::fprintf(stderr, "cannot write %s: %s\n", path.string().c_str(), error.c_str());
      std::exit(1);
    }
    written.emplace(each, std::move(path));
  }
  return written;
}

}  // namespace zelvo::bench
