#include "sample/stream_decoders.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <new>

#include "platform/memory_hints.h"

namespace zelvo::sample {

DecodeError cancelled_decode() { return DecodeError{std::string(kDecodeCancelledText)}; }

std::uint64_t frame_cap_for(float sample_rate) {
  const float frames = kMaxSampleSeconds * sample_rate;
  if (!(frames > 0.0f)) return 0;  // NaN, zero or negative
  // 2^64 is exactly representable as a float; anything at or above it saturates.
  if (frames >= 18446744073709551616.0f) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(frames);
}

std::size_t frames_to_reserve(std::int64_t declared, std::uint64_t cap, std::uint64_t plausible) {
  if (declared <= 0) return 0;
  const std::uint64_t frames =
      std::min({static_cast<std::uint64_t>(declared), cap, plausible,
                static_cast<std::uint64_t>(std::numeric_limits<std::size_t>::max())});
  return static_cast<std::size_t>(frames);
}

void StereoFrameSink::reserve(std::size_t frames) {
  try {
    left_.reserve(frames);
    right_.reserve(frames);
    platform::prefer_huge_pages(left_.data(), left_.capacity() * sizeof(float));
    platform::prefer_huge_pages(right_.data(), right_.capacity() * sizeof(float));
  } catch (const std::exception&) {
    // Only a head start: without it the lists grow as frames arrive.
  }
}

bool StereoFrameSink::append(const float* interleaved, std::size_t frames, std::size_t channels) {
  if (full_ || frames == 0) return !full_;
  // While not full the lists hold fewer frames than the cap, except for a cap of 0,
  // where one frame is still taken before stopping.
  const std::uint64_t held = left_.size();
  const std::uint64_t room = held < frame_cap_ ? frame_cap_ - held : 1;
  const std::size_t count = room < frames ? static_cast<std::size_t>(room) : frames;
  const std::size_t right_offset = channels >= 2 ? 1 : 0;
  const std::size_t first = left_.size();
  try {
    // Mono and stereo get a fixed stride, which the compiler vectorises.
    if (channels == 2) {
      append_channels<2>(interleaved, count, 2, 1);
    } else if (channels == 1) {
      append_channels<1>(interleaved, count, 1, 0);
    } else {
      append_channels<0>(interleaved, count, channels, right_offset);
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory ends decoding like a read error: the frames so far stay.
    left_.resize(first);
    right_.resize(first);
    full_ = true;
    return false;
  }
  if (left_.size() >= frame_cap_) full_ = true;
  return !full_;
}

// Channel 0 and channel `right_offset` of each frame; a non-zero kFixedChannels
// replaces the run-time stride. Split into a small buffer and appended from it:
// resize would first fill the new room with zeros, a whole pass over the file.
template <std::size_t kFixedChannels>
void StereoFrameSink::append_channels(const float* interleaved, std::size_t frames,
                                      std::size_t channels, std::size_t right_offset) {
  const std::size_t stride = kFixedChannels != 0 ? kFixedChannels : channels;
  const std::size_t offset = kFixedChannels != 0 ? (kFixedChannels >= 2 ? 1 : 0) : right_offset;
  constexpr std::size_t kStage = 1024;
  float left[kStage];
  float right[kStage];
  for (std::size_t done = 0; done < frames; done += kStage) {
    const std::size_t count = std::min(kStage, frames - done);
    const float* in = interleaved + done * stride;
    for (std::size_t i = 0; i < count; ++i) {
      left[i] = in[i * stride];
      right[i] = in[i * stride + offset];
    }
    left_.insert(left_.end(), left, left + count);
    right_.insert(right_.end(), right, right + count);
  }
}

void StereoFrameSink::take(std::vector<float>& left, std::vector<float>& right) {
  // A stream shorter than it declared leaves unused capacity behind.
  if (left_.capacity() - left_.size() > left_.size() / 8) {
    left_.shrink_to_fit();
    right_.shrink_to_fit();
  }
  left = std::move(left_);
  right = std::move(right_);
}

}  // namespace zelvo::sample
