#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "params/gesture_queue.h"

namespace zelvo::params {
namespace {

using Kind = ParamGesture::Kind;

ParamGesture numbered(int n) { return {Kind::Value, nullptr, static_cast<float>(n), 0.0f}; }

// First in, first out across the ring's end; a full ring refuses and keeps what
// it holds.
TEST(GestureQueue, KeepsOrderAcrossItsEndAndRefusesWhenFull) {
  GestureQueue queue(3);
  ASSERT_EQ(queue.capacity(), 4u);  // rounded up to a power of two
  ParamGesture out{};
  int next_in = 0;
  int next_out = 0;
  for (int round = 0; round < 5; ++round) {
    while (queue.push(numbered(next_in))) ++next_in;
    EXPECT_EQ(next_in - next_out, 4) << "round " << round;
    for (int k = 0; k < 3; ++k) {  // leaves one behind, so the ring moves on
      ASSERT_TRUE(queue.pop(out));
      EXPECT_EQ(out.normalized, static_cast<float>(next_out++));
    }
  }
  while (queue.pop(out)) EXPECT_EQ(out.normalized, static_cast<float>(next_out++));
  EXPECT_EQ(next_out, next_in);
  EXPECT_TRUE(queue.empty());
}

// One producer and one consumer on their own threads: every gesture arrives once,
// in order (the thread sanitizer build checks the handover).
TEST(GestureQueue, HandsOverBetweenTwoThreadsInOrder) {
  constexpr int kCount = 50000;
  GestureQueue queue(64);
  std::thread producer([&queue] {
    for (int n = 0; n < kCount;) {
      if (queue.push(numbered(n))) ++n;
    }
  });
  std::vector<int> received;
  received.reserve(kCount);
  ParamGesture out{};
  while (received.size() < static_cast<std::size_t>(kCount)) {
    if (queue.pop(out)) received.push_back(static_cast<int>(out.normalized));
  }
  producer.join();
  for (int n = 0; n < kCount; ++n) ASSERT_EQ(received[static_cast<std::size_t>(n)], n);
  EXPECT_TRUE(queue.empty());
}

}  // namespace
}  // namespace zelvo::params
