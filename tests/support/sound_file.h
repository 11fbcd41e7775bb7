#pragma once

// libsndfile opened by path: with the wide path on Windows, where its char paths
// are taken in the ANSI code page.

#ifdef _WIN32
#define ENABLE_SNDFILE_WINDOWS_PROTOTYPES 1
#endif
#include <sndfile.h>

#include <filesystem>
#include <vector>

namespace zelvo::test {

inline SNDFILE* open_sound_file(const std::filesystem::path& path, int mode, SF_INFO* info) {
#ifdef _WIN32
  return sf_wchar_open(path.c_str(), mode, info);
#else
  return sf_open(path.c_str(), mode, info);
#endif
}

// A sound file's format and all its samples, interleaved; no samples when it cannot
// be opened.
struct SoundFileContent {
  SF_INFO info{};
  std::vector<float> samples;
};

inline SoundFileContent read_sound_file(const std::filesystem::path& path) {
  SoundFileContent content;
  SNDFILE* file = open_sound_file(path, SFM_READ, &content.info);
  if (file == nullptr) return content;
  content.samples.resize(static_cast<std::size_t>(content.info.frames * content.info.channels));
  sf_readf_float(file, content.samples.data(), content.info.frames);
  sf_close(file);
  return content;
}

}  // namespace zelvo::test
