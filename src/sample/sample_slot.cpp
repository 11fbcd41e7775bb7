#include "sample/sample_slot.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/realtime_mutex.h"

namespace zelvo::sample {

SampleSlot::SampleSlot(SharedSample initial_display) : display_(std::move(initial_display)) {
  retired_.reserve(kRetiredCapacity);
  platform::prepare_for_audio_thread(pending_mutex_);
  platform::prepare_for_audio_thread(retired_mutex_);
}

void SampleSlot::publish(SharedSample sample) {
  // Publishers may wait for the list: the audio side holds it only to push or skip.
  release_retired(std::unique_lock(retired_mutex_));
  {
    std::lock_guard lock(display_mutex_);
    display_ = sample;
  }
  SharedSample replaced;
  {
    std::lock_guard lock(pending_mutex_);
    replaced = std::exchange(pending_, std::move(sample));
  }
  // `replaced`, an earlier sample the engine never took, is released here, outside the lock.
}

SharedSample SampleSlot::take_pending() {
  std::unique_lock lock(pending_mutex_, std::try_to_lock);
  if (!lock.owns_lock()) return nullptr;
  return std::exchange(pending_, nullptr);
}

void SampleSlot::retire(SharedSample old_sample) {
  if (!old_sample) return;
  std::unique_lock lock(retired_mutex_, std::try_to_lock);
  if (lock.owns_lock() && retired_.size() < kRetiredCapacity) {
    retired_.push_back(std::move(old_sample));
    return;
  }
  lock = {};
  // Busy or full: `old_sample` is released here, on the audio thread. This is the
  // one place the engine may free memory.
  old_sample.reset();
}

void SampleSlot::drain_retired() {
  std::unique_lock lock(retired_mutex_, std::try_to_lock);
  if (lock.owns_lock()) release_retired(std::move(lock));
}

void SampleSlot::release_retired(std::unique_lock<std::mutex> lock) {
  // Moved out under the lock and released after it, so that the audio side never
  // finds the list busy while large frame arrays are being freed.
  std::array<SharedSample, kRetiredCapacity> released;
  std::move(retired_.begin(), retired_.end(), released.begin());
  retired_.clear();  // keeps the reserved capacity
  lock.unlock();
}

SharedSample SampleSlot::display() const {
  std::lock_guard lock(display_mutex_);
  return display_;
}

std::size_t SampleSlot::retired_count() const {
  std::unique_lock lock(retired_mutex_, std::try_to_lock);
  return lock.owns_lock() ? retired_.size() : 0;
}

}  // namespace zelvo::sample
