#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "sample/sample_data.h"

namespace zelvo::sample {

// The holders through which a sample built on another thread reaches the audio
// thread. The audio side only ever try-locks; publishers take `retired`, then
// `display`, then `pending`, one at a time.
class SampleSlot {
 public:
  static constexpr std::size_t kRetiredCapacity = 16;

  explicit SampleSlot(SharedSample initial_display);

  // Loader or GUI thread: frees what the engine has retired (so that the audio side
  // finds room with no editor draining), shows the sample at once and queues it for
  // the engine.
  void publish(SharedSample sample);

  // Audio thread: the sample waiting in `pending`, if any and if its lock is free.
  SharedSample take_pending();

  // Audio thread: hands a replaced sample to the next publisher or the GUI thread for
  // freeing. When the list is busy or full, the sample is released right here.
  void retire(SharedSample old_sample);

  // GUI thread: frees every retired sample, keeping the reserved capacity; does
  // nothing when the audio side holds the list.
  void drain_retired();

  // A new reference to the sample the editor shows.
  SharedSample display() const;

  // For tests and diagnostics: how many samples wait in `retired` (try-lock; 0 when busy).
  std::size_t retired_count() const;

 private:
  void release_retired(std::unique_lock<std::mutex> lock);

  mutable std::mutex display_mutex_;
  SharedSample display_;
  std::mutex pending_mutex_;
  SharedSample pending_;
  mutable std::mutex retired_mutex_;
  std::vector<SharedSample> retired_;
};

}  // namespace zelvo::sample
