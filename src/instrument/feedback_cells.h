#pragma once

#include <atomic>
#include <cstdint>

namespace zelvo::instrument {

// Single atomic words the audio thread and the editor exchange; each is read and
// written on its own, so none needs a lock.
struct FeedbackCells {
  std::atomic<std::uint32_t> preview_note{0};  // a note to audition, 0 = none
  std::atomic<float> playhead{-1.0f};          // fraction of the sample, -1 = none
  std::atomic<float> meter_left{0.0f};         // decaying output peaks
  std::atomic<float> meter_right{0.0f};
  std::atomic<float> tempo{120.0f};  // the host's tempo the last block played at, bpm
  static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
  static_assert(std::atomic<float>::is_always_lock_free);
};

}  // namespace zelvo::instrument
