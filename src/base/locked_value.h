#pragma once

#include <mutex>
#include <utility>

namespace zelvo::base {

// A value behind its own mutex, for state shared by threads that may wait.
template <typename T>
class LockedValue {
 public:
  explicit LockedValue(T initial = {}) : value_(std::move(initial)) {}

  T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }
  // Runs `f(value&)` under the lock and returns its result.
  template <typename F>
  auto with_lock(F&& f) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(value_);
  }

 private:
  mutable std::mutex mutex_;
  T value_;
};

}  // namespace zelvo::base
