/*
 * Checks how a slot hands samples between a publishing side and an audio side. A published sample
 * waits until take_pending picks it up, and the one it replaces comes back through retire, to be
 * freed by a later drain or publish. Weak pointers show the moment the last owner lets go without
 * owning anything themselves. The last test runs both sides on real threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "sample/sample_slot.h"

namespace zelvo::sample {
namespace {

// A new object on each call, so comparing pointers tells samples apart even when their contents
// match.
SharedSample make_sample(std::size_t frames, const char* name = "s") {
  return std::make_shared<const SampleData>(name, std::nullopt, 44100.0f,
                                            std::vector<float>(frames, 0.1f),
                                            std::vector<float>(frames, 0.1f));
}

TEST(SampleSlot, StartsShowingTheInitialSampleWithNothingPending) {
  const auto initial = make_sample(16);
  SampleSlot slot(initial);
  EXPECT_EQ(slot.display(), initial);
  EXPECT_EQ(slot.take_pending(), nullptr);
  EXPECT_EQ(slot.retired_count(), 0u);
}

TEST(SampleSlot, TwoPublishesBeforeABlockHandOnlyTheSecond) {
  SampleSlot slot(make_sample(16));
  auto first = make_sample(32, "first");
  std::weak_ptr<const SampleData> first_alive = first;
  // Moving leaves the slot as the only owner; a copy kept here would stop the weak pointer from
  // expiring.
  slot.publish(std::move(first));
  const auto second = make_sample(32, "second");
  slot.publish(second);
  EXPECT_TRUE(first_alive.expired()) << "the second publish releases the first";
  EXPECT_EQ(slot.display(), second);
  EXPECT_EQ(slot.take_pending(), second);
  EXPECT_EQ(slot.take_pending(), nullptr);
}

TEST(SampleSlot, RetiredSamplesWaitForTheEditorUpToSixteen) {
  SampleSlot slot(make_sample(16));
  std::vector<std::weak_ptr<const SampleData>> alive;
  // Retires one more than the sixteen the slot keeps.
  for (int i = 0; i < 17; ++i) {
    auto sample = make_sample(8);
    alive.push_back(sample);
    slot.retire(std::move(sample));
  }
  EXPECT_EQ(slot.retired_count(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_FALSE(alive[i].expired());
  EXPECT_TRUE(alive[16].expired()) << "the seventeenth is released on the spot";

  slot.drain_retired();
  EXPECT_EQ(slot.retired_count(), 0u);
  for (const auto& a : alive) EXPECT_TRUE(a.expired());
  slot.retire(make_sample(8));  // room again after draining
  EXPECT_EQ(slot.retired_count(), 1u);
}

TEST(SampleSlot, APublishFreesWhatWasRetiredBeforeIt) {
  SampleSlot slot(make_sample(16));
  auto old = make_sample(8, "old");
  const std::weak_ptr<const SampleData> old_alive = old;
  slot.retire(std::move(old));
  const auto next = make_sample(8, "next");
  slot.publish(next);
  EXPECT_TRUE(old_alive.expired()) << "freed by the publisher, not left for the audio side";
  EXPECT_EQ(slot.retired_count(), 0u);
  EXPECT_EQ(slot.take_pending(), next);
}

TEST(SampleSlot, PublishersAndTheAudioSideRunTogether) {
  SampleSlot slot(make_sample(16));
  std::atomic<bool> stop{false};
  std::atomic<int> taken{0};
  std::thread audio([&] {
    SharedSample current = slot.display();
    while (!stop.load()) {
      if (SharedSample next = slot.take_pending()) {
        // The exchange puts the new sample in current and passes the old one on, leaving no
        // reference to it in this thread.
        slot.retire(std::exchange(current, std::move(next)));
        taken.fetch_add(1);
      }
    }
    slot.retire(std::move(current));
  });
  std::vector<std::thread> publishers;
  for (int t = 0; t < 3; ++t) {
    publishers.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        slot.publish(make_sample(64));
        slot.drain_retired();
      }
    });
  }
  for (auto& p : publishers) p.join();
  while (taken.load() == 0) std::this_thread::yield();
  // Waiting for a first take before stopping makes the count check below hold however the threads
  // were scheduled: with the publishers done, an untaken sample is still pending.
  stop.store(true);
  audio.join();
  // The audio thread retires its last sample on the way out, so this drain has to follow the join.
  slot.drain_retired();
  EXPECT_GT(taken.load(), 0);
  EXPECT_EQ(slot.retired_count(), 0u);
}

}  // namespace
}  // namespace zelvo::sample
