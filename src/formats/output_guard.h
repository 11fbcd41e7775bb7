#pragma once

#include <cfloat>
#include <cmath>
#include <cstddef>

namespace zelvo::formats {

// Hosts and their validators reject NaN, infinite and subnormal samples; any such
// value leaving the plug-in becomes 0.
// Every sample is stored, kept or zeroed, so that the loop runs on whole vectors.
inline void clean_output(float* samples, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const float magnitude = std::fabs(samples[i]);
    samples[i] = magnitude >= FLT_MIN && magnitude <= FLT_MAX ? samples[i] : 0.0f;
  }
}

// How many of a host's output channels the engine may write: the first two, and
// none when a buffer among them is missing (an inactive bus may hand null ones).
template <typename Sample>
std::size_t writable_channels(Sample* const* channels, std::size_t count) {
  const std::size_t used = count < 2 ? count : 2;
  for (std::size_t c = 0; c < used; ++c) {
    if (channels[c] == nullptr) return 0;
  }
  return used;
}

// Every channel from `first` on that the host gave is silenced.
template <typename Sample>
void silence_channels(Sample* const* channels, std::size_t first, std::size_t count,
                      std::size_t frames) {
  for (std::size_t c = first; c < count; ++c) {
    Sample* samples = channels[c];
    if (samples == nullptr) continue;
    for (std::size_t i = 0; i < frames; ++i) samples[i] = 0;
  }
}

// After a block: the `written` channels the engine filled are cleaned, every other
// channel the host gave is silenced.
inline void finish_output(float* const* channels, std::size_t count, std::size_t written,
                          std::size_t frames) {
  for (std::size_t c = 0; c < written; ++c) clean_output(channels[c], frames);
  silence_channels(channels, written, count, frames);
}

}  // namespace zelvo::formats
