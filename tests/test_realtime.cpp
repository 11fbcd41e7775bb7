#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "instrument/sampler_engine.h"
#include "support/alloc_counter.h"

namespace zelvo::instrument {

using namespace zelvo::params;
using namespace zelvo::sample;

namespace {

using params::NoteEvent;

SharedSample tone(std::size_t frames, float rate = 44100.0f) {
  std::vector<float> left(frames), right(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    left[i] = 0.5f * std::sin(static_cast<float>(i) * 0.03f);
    right[i] = 0.5f * std::sin(static_cast<float>(i) * 0.05f);
  }
  return std::make_shared<const SampleData>("tone.wav", "/tmp/tone.wav", rate, std::move(left),
                                            std::move(right));
}

// Guards the guard: the counter must see what it is meant to catch.
TEST(RealTime, TheCounterSeesAllocationsAndFrees) {
  if (!test::allocation_counting_available()) GTEST_SKIP() << "sanitizer build owns the allocator";
  test::AllocationScope scope;
  auto* boxed = new int(7);
  std::vector<float> buffer(100);
  delete boxed;
  std::vector<float>().swap(buffer);
  EXPECT_EQ(scope.allocations(), 2u);
  EXPECT_EQ(scope.frees(), 2u);
}

// Plays notes through every stage while samples are swapped in and parameters
// move, and counts what the audio thread allocates and frees.
TEST(RealTime, ProcessNeverAllocatesOrFrees) {
  if (!test::allocation_counting_available()) GTEST_SKIP() << "sanitizer build owns the allocator";
  SamplerEngine plugin;
  plugin.initialize(48000.0f, 256);
  SamplerParams& p = *plugin.params();
  std::vector<float> left(256), right(256);
  float* channels[2] = {left.data(), right.data()};
  std::vector<NoteEvent> events;
  events.reserve(64);
  std::vector<SharedSample> samples = {tone(30000), tone(9000, 22050.0f), tone(70000, 96000.0f)};

  std::size_t allocations = 0;
  std::size_t frees = 0;
  for (int block = 0; block < 400; ++block) {
    events.clear();
    const auto note = static_cast<std::uint8_t>(36 + (block * 7) % 48);
    events.push_back(NoteEvent::note_on(static_cast<std::uint32_t>(block % 200), note, 0.7f));
    events.push_back(NoteEvent::pitch_bend(10, static_cast<float>(block % 10) / 10.0f));
    events.push_back(NoteEvent::control_change(20, 1, static_cast<float>(block % 5) / 5.0f));
    if (block % 3 == 0) events.push_back(NoteEvent::note_off(250, note));
    // Parameter changes, as from the host or the editor, between blocks.
    p.dac.set_plain(static_cast<float>(block % 4));
    p.stretch.set_plain(static_cast<float>((block / 50) % 2));
    p.loop.set_plain(static_cast<float>((block / 25) % 2));
    p.reverse.set_plain(static_cast<float>((block / 70) % 2));
    p.jitter.set_plain(0.5f);
    p.flt_mode.set_plain(static_cast<float>(block % 3));
    p.vel_flt.set_plain((block / 40) % 2 ? 1.0f : 0.0f);
    p.cutoff.set_plain(block % 2 ? 500.0f : 12000.0f);
    p.tune.set_plain(static_cast<float>(block % 7) - 3.0f);
    p.play_mode.set_plain(static_cast<float>((block / 30) % 3));
    p.mono.set_plain(static_cast<float>((block / 90) % 2));
    p.glide.set_plain(0.05f);
    p.sync.set_plain(static_cast<float>((block / 15) % 7));
    // A host's tempo that changes every block, now and then none or nonsense.
    const double tempos[] = {120.0, 87.5, 174.0, 0.0, -1.0, NAN, 10000.0};
    plugin.set_tempo(block % 11 == 0 ? std::nullopt : std::optional<double>(tempos[block % 7]));
    if (block % 20 == 0) plugin.slot()->publish(samples[static_cast<std::size_t>(block / 20) % 3]);
    if (block % 40 == 0) plugin.feedback()->preview_note.store(60);
    {
      test::AllocationScope scope;
      plugin.process(channels, 2, 256, events);
      allocations += scope.allocations();
      frees += scope.frees();
    }
    plugin.slot()->drain_retired();  // the editor's job, off the audio thread
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(frees, 0u);
}

// With no editor open, publishers free what the engine retired: a hundred swaps
// free nothing on the audio thread.
TEST(RealTime, SwapsWithNoEditorFreeNothingOnTheAudioThread) {
  if (!test::allocation_counting_available()) GTEST_SKIP() << "sanitizer build owns the allocator";
  SamplerEngine plugin;
  plugin.initialize(48000.0f, 64);
  std::vector<float> left(64), right(64);
  float* channels[2] = {left.data(), right.data()};
  std::size_t allocations = 0;
  std::size_t frees = 0;
  for (int i = 0; i < 100; ++i) {
    // Only `current` holds the sample it replaces, so retiring it would release its
    // last reference.
    plugin.slot()->publish(tone(100));
    test::AllocationScope scope;
    plugin.process(channels, 2, 64, {});
    allocations += scope.allocations();
    frees += scope.frees();
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(frees, 0u);
  EXPECT_LE(plugin.slot()->retired_count(), 1u);
}

// The fallback: when the retired list is full, the replaced sample is the one
// release the audio thread is allowed.
TEST(RealTime, AFullRetiredListIsTheOnlyFree) {
  if (!test::allocation_counting_available()) GTEST_SKIP() << "sanitizer build owns the allocator";
  SamplerEngine plugin;
  plugin.initialize(48000.0f, 64);
  std::vector<float> left(64), right(64);
  float* channels[2] = {left.data(), right.data()};
  plugin.slot()->publish(tone(100));
  plugin.process(channels, 2, 64, {});
  plugin.slot()->publish(tone(100));
  // Filled behind the publisher's back, as when nothing has published for a while.
  for (std::size_t i = 0; i < SampleSlot::kRetiredCapacity; ++i) plugin.slot()->retire(tone(8));
  test::AllocationScope scope;
  plugin.process(channels, 2, 64, {});
  EXPECT_GT(scope.frees(), 0u);
  EXPECT_EQ(scope.allocations(), 0u);
  EXPECT_EQ(plugin.slot()->retired_count(), SampleSlot::kRetiredCapacity);
}

// Loader and editor threads publish, drain and change parameters while the
// audio thread processes. Run under ThreadSanitizer in CI.
TEST(RealTime, PublishersEditorAndAudioThreadRunTogether) {
  SamplerEngine plugin;
  plugin.initialize(48000.0f, 128);
  const auto slot = plugin.slot();
  const auto params = plugin.params();
  const auto cells = plugin.feedback();
  std::atomic<bool> stop{false};

  std::thread audio([&] {
    std::vector<float> left(128), right(128);
    float* channels[2] = {left.data(), right.data()};
    std::vector<NoteEvent> events(2);
    for (int block = 0; !stop.load(); ++block) {
      events[0] = NoteEvent::note_on(0, static_cast<std::uint8_t>(48 + block % 24), 1.0f);
      events[1] = NoteEvent::note_off(64, static_cast<std::uint8_t>(48 + (block + 12) % 24));
      plugin.process(channels, 2, 128, events);
    }
  });
  constexpr int kPublishes = 40;
  std::vector<std::thread> loaders;
  for (int t = 0; t < 2; ++t) {
    loaders.emplace_back([&, t] {
      for (int i = 0; i < kPublishes; ++i) {
        slot->publish(tone(2000 + static_cast<std::size_t>(t * 100 + i)));
      }
    });
  }
  std::thread editor([&] {
    for (int i = 0; i < 2000; ++i) {
      slot->drain_retired();
      (void)slot->display();
      (void)cells->meter_left.load();
      (void)cells->playhead.load();
      cells->preview_note.store(60);
      params->cutoff.set_normalized(static_cast<float>(i % 100) / 100.0f);
      params->stretch.set_plain(static_cast<float>(i % 2));
    }
  });
  for (auto& l : loaders) l.join();
  editor.join();
  stop.store(true);
  audio.join();

  // The last sample published is shown, and the next block plays it.
  const std::size_t shown = slot->display()->frame_count();
  EXPECT_TRUE(shown == 2000 + kPublishes - 1 || shown == 2100 + kPublishes - 1) << shown;
  std::vector<float> left(128), right(128);
  float* channels[2] = {left.data(), right.data()};
  plugin.process(channels, 2, 128, {});
  EXPECT_EQ(plugin.current_sample(), slot->display());
  EXPECT_EQ(slot->take_pending(), nullptr);
  slot->drain_retired();
  EXPECT_EQ(slot->retired_count(), 0u);
  EXPECT_FLOAT_EQ(params->cutoff.normalized(), 0.99f);
  EXPECT_TRUE(std::isfinite(cells->meter_left.load()));
}

}  // namespace
}  // namespace zelvo::instrument
