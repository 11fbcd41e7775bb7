#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace zelvo::test {

// Waits on `changed` until `done()`, or until `stop` is requested: true when done.
// condition_variable_any's wait with a stop token loses its wake-up under
// mingw-w64's threads (seen under Wine), so the stop is looked at every
// millisecond instead of being waited for.
template <typename Done>
bool wait_unless_stopped(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                         const std::stop_token& stop, Done done) {
  while (!done()) {
    if (stop.stop_requested()) return false;
    changed.wait_for(lock, std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace zelvo::test
