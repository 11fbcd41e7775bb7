// Feeds arbitrary bytes to the sample file loader under each accepted extension.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "sample/decode.h"
#include "support/temp_dir.h"

namespace {

const zelvo::test::TempDir& scratch_dir() {
  static const zelvo::test::TempDir dir;
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const char* extension : {"wav", "flac", "mp3", "ogg"}) {
    const auto path = scratch_dir() / (std::string("input.") + extension);
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // Decoding and the analysis that building the sample runs.
    auto result = zelvo::sample::decode_sample_file(path);
    (void)result;
  }
  return 0;
}
