#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "params/param.h"

namespace zelvo::params {

// One step of an editor gesture, as the host is told of it. A value step carries
// the parameter's value right after it applied, so that a report made later
// still tells each step's own value.
struct ParamGesture {
  enum class Kind : std::uint8_t { Begin, Value, End };
  Kind kind;
  const Param* param;
  float normalized = 0.0f;
  float plain = 0.0f;
};

// A wait-free ring of gestures for one producer thread and one consumer at a
// time. The slots are made up front: pushing and popping never allocate.
class GestureQueue {
 public:
  // The capacity is rounded up to a power of two.
  explicit GestureQueue(std::size_t capacity)
      : slots_(round_up(capacity)), mask_(slots_.size() - 1) {}
  GestureQueue(const GestureQueue&) = delete;
  GestureQueue& operator=(const GestureQueue&) = delete;

  std::size_t capacity() const { return slots_.size(); }

  // Producer. False, with the gesture dropped, when the queue is full.
  bool push(const ParamGesture& gesture) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) == slots_.size()) return false;
    slots_[tail & mask_] = gesture;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

  // Consumer. False when nothing waits.
  bool pop(ParamGesture& gesture) {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return false;
    gesture = slots_[head & mask_];
    head_.store(head + 1, std::memory_order_release);
    return true;
  }

  bool empty() const {
    return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire);
  }

 private:
  static std::size_t round_up(std::size_t capacity) {
    std::size_t size = 1;
    while (size < capacity) size *= 2;
    return size;
  }

  std::vector<ParamGesture> slots_;
  std::size_t mask_;
  // Counters that only grow; their difference is the fill (unsigned wrap-around
  // keeps it right, the capacity being a power of two).
  std::atomic<std::size_t> head_{0};  // written by the consumer
  std::atomic<std::size_t> tail_{0};  // written by the producer
  static_assert(std::atomic<std::size_t>::is_always_lock_free);
};

}  // namespace zelvo::params
