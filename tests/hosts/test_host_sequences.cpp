// What every host does to a plug-in, run once over both formats: the usual call
// sequences, bad values and events, flushes, and a process that never allocates.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "hosts/expected_params.h"
#include "hosts/instrument_drivers.h"
#include "support/alloc_counter.h"

namespace zelvo::test {
namespace {

using Kind = HostEvent::Kind;

HostEvent note_on(std::uint32_t offset, int note, float velocity = 0.8f) {
  return {Kind::NoteOn, offset, note, velocity};
}
HostEvent note_off(std::uint32_t offset, int note) { return {Kind::NoteOff, offset, note}; }
HostEvent param(std::string_view id, float normalized) {
  return {Kind::Param, 0, 0, normalized, expected_numeric_id(id)};
}
HostEvent param_id(std::uint32_t id, float normalized) {
  return {Kind::Param, 0, 0, normalized, id};
}

class EachFormat : public ::testing::TestWithParam<Way> {};

TEST_P(EachFormat, SurvivesTheUsualHostSequences) {
  {
    auto never_activated = make_driver(GetParam());  // create, destroy
    ASSERT_TRUE(never_activated->created());
  }
  auto driver = make_driver(GetParam());
  const auto defaults = driver->save_state();
  ASSERT_TRUE(defaults);
  EXPECT_TRUE(driver->load_state(*defaults));  // before activation
  std::vector<float> left(4096), right(4096);
  const std::pair<double, std::uint32_t> setups[] = {
      {44100, 512}, {96000, 64}, {1000, 4096}, {768000, 1}, {48000, 4096}};
  for (const auto& [rate, block] : setups) {
    SCOPED_TRACE(rate);
    ASSERT_TRUE(driver->activate(rate, block));
    EXPECT_TRUE(driver->render({block, {note_on(0, 60)}}, left.data(), right.data()));
    EXPECT_TRUE(driver->render({0, {}}, left.data(), right.data()));  // zero frames
    driver->reset();
    EXPECT_TRUE(driver->load_state(*defaults));  // while active
    EXPECT_TRUE(driver->render({block, {}}, left.data(), right.data()));
  }
  driver->deactivate();
  EXPECT_FALSE(driver->activate(0.0, 512));
  EXPECT_FALSE(driver->activate(std::nan(""), 512));
}

// Malformed values and events: nothing crashes, and the valid ones still apply.
TEST_P(EachFormat, ToleratesBadValuesAndEvents) {
  auto driver = make_driver(GetParam());
  ASSERT_TRUE(driver->activate(44100.0, 64));
  const std::uint32_t tune = expected_numeric_id("tune");
  const std::uint32_t mode = expected_numeric_id("play_mode");
  const std::uint32_t cutoff = expected_numeric_id("cutoff");
  const HostBlock block{64,
                        {param_id(tune, 5.0f),   // beyond the range: clamped
                         param_id(mode, 3.5f),   // beyond the last step
                         param_id(cutoff, NAN),  // ignored
                         param_id(4242, 0.5f),   // unknown id
                         note_on(0, 200),        // no such key
                         note_on(63, 60), note_on(64, 61), note_on(1000, 62)}};  // some beyond
  std::vector<float> left(64), right(64);
  EXPECT_TRUE(driver->render(block, left.data(), right.data()));
  EXPECT_EQ(driver->normalized_value(tune), 1.0);
  EXPECT_EQ(driver->normalized_value(mode), 1.0);
  EXPECT_EQ(driver->normalized_value(cutoff), 1.0);

  // A channel without its partner is not played into, but never left with garbage.
  std::fill(right.begin(), right.end(), 7.0f);
  EXPECT_TRUE(driver->render(block, nullptr, right.data()));
  EXPECT_EQ(right, std::vector<float>(64, 0.0f));
  std::fill(left.begin(), left.end(), 7.0f);
  EXPECT_TRUE(driver->render(block, left.data(), nullptr));
  EXPECT_EQ(left, std::vector<float>(64, 0.0f));

  // The same values in a flush without audio.
  driver->flush({param_id(cutoff, -2.0f), param_id(4242, 0.5f), param_id(tune, NAN)});
  EXPECT_EQ(driver->normalized_value(cutoff), 0.0);
  EXPECT_EQ(driver->normalized_value(tune), 1.0);
}

// As validators check: the values after a flush equal those after the same
// events in process, and so does the state.
TEST_P(EachFormat, AFlushSetsWhatTheSameEventsInAProcessSet) {
  std::vector<HostEvent> events;
  for (std::size_t i = 0; i < kExpectedParams.size(); ++i) {
    events.push_back(param(kExpectedParams[i].id, static_cast<float>((i * 37) % 101) / 100.0f));
  }
  auto flushed = make_driver(GetParam());
  auto processed = make_driver(GetParam());
  ASSERT_TRUE(flushed->activate(48000.0, 64));
  ASSERT_TRUE(processed->activate(48000.0, 64));
  flushed->flush(events);
  std::vector<float> left(64), right(64);
  processed->render({64, events}, left.data(), right.data());
  for (const ExpectedParam& p : kExpectedParams) {
    const std::uint32_t id = expected_numeric_id(p);
    EXPECT_EQ(flushed->normalized_value(id), processed->normalized_value(id)) << p.id;
  }
  EXPECT_EQ(flushed->save_state(), processed->save_state());
  EXPECT_NE(flushed->save_state(), make_driver(GetParam())->save_state()) << "nothing moved";
}

// Everything the wrapper does around the engine stays off the heap: reading the
// host's lists, applying parameters, ordering events, cleaning the output, and
// reporting the editor's waiting gestures (made in-process, where they can be
// reached).
TEST_P(EachFormat, ProcessNeverAllocates) {
  if (!allocation_counting_available()) GTEST_SKIP() << "sanitizer build owns the allocator";
  {
    AllocationScope scope;  // guards the guard: the plug-in's own allocations are seen
    auto other = make_driver(GetParam());
    EXPECT_GT(scope.allocations(), 0u);
  }
  for (const auto& [source, precision] : {std::pair{Source::Library, Precision::Single},
                                          std::pair{Source::InProcess, Precision::Single},
                                          std::pair{Source::InProcess, Precision::Double}}) {
    SCOPED_TRACE(source == Source::Library ? "library" : "in-process");
    SCOPED_TRACE(precision == Precision::Single ? "32 bits" : "64 bits");
    auto driver = make_driver(GetParam(), source, precision);
    ASSERT_TRUE(driver->activate(48000.0, 512));
    formats::InstanceCore* core = driver->core();
    ASSERT_EQ(core != nullptr, source == Source::InProcess);
    params::Param* res = core ? core->params().find(expected_numeric_id("res")) : nullptr;
    std::vector<float> left(512), right(512);
    std::size_t allocations = 0;
    for (int block = 0; block < 200; ++block) {
      HostBlock host_block{512, {}};
      for (int k = 0; k < 40; ++k) {
        const auto time = static_cast<std::uint32_t>((block * 37 + k * 101) % 600);  // some beyond
        host_block.events.push_back(note_on(time, 36 + (block + k) % 48, 0.7f));
        host_block.events.push_back({Kind::Bend, time, 0, static_cast<float>(k % 10) / 10.0f});
        host_block.events.push_back({Kind::Wheel, time, 0, static_cast<float>(k % 7) / 7.0f});
        host_block.events.push_back(note_off(time, 36 + (block + k + 5) % 48));
      }
      // Parameter changes at their frames too, some beyond the block.
      for (int k = 0; k < 30; ++k) {
        const auto time = static_cast<std::uint32_t>((block * 53 + k * 17) % 600);
        HostEvent cutoff = param("cutoff", static_cast<float>((block + k) % 10) / 10.0f);
        HostEvent dac = param("dac", static_cast<float>((block + k) % 4) / 3.0f);
        cutoff.offset = dac.offset = time;
        host_block.events.push_back(cutoff);
        host_block.events.push_back(dac);
        host_block.events.push_back(
            {Kind::Mod, time, 0, static_cast<float>(k % 3) / 10.0f, expected_numeric_id("tune")});
      }
      if (block % 9 == 0) driver->flush(host_block.events);  // a flush carries over
      if (res != nullptr) {
        // The editor's gesture, on its own thread's turn: waiting when the block starts.
        core->gestures().begin_edit(*res);
        core->gestures().set_normalized(*res, static_cast<float>(block % 5) / 5.0f);
        core->gestures().end_edit(*res);
      }
      driver->prepare(host_block);
      AllocationScope scope;
      driver->play(512, left.data(), right.data());
      allocations += scope.allocations() + scope.frees();
    }
    EXPECT_EQ(allocations, 0u);
  }
}

// Hostile states: each refused or taken for what it holds (nothing usable), and
// small or huge, each built when its turn comes.
struct HostileState {
  const char* name;
  std::string (*text)();
  bool accepted;
};

std::string five_million_unknown_parameters() {
  std::string text = R"({"params":{)";
  char key[24];  // room for any int
  for (int i = 0; i < 5'000'000; ++i) {
    std::snprintf(key, sizeof key, "\"%07d\":0,", i);
    text += key;
  }
  text.back() = '}';
  return text + "}";
}

const HostileState kHostileStates[] = {
    {"8 MiB of [", [] { return std::string(8 << 20, '['); }, false},
    {"64 MiB of [", [] { return std::string(64 << 20, '['); }, false},
    {"8 M [ inside editor-state",
     [] { return R"({"fields":{"editor-state":")" + std::string(8 << 20, '[') + R"("}})"; }, true},
    {"1 MiB of nesting inside editor-state",
     [] { return R"({"fields":{"editor-state":")" + std::string((1 << 20) - 1, '[') + R"("}})"; },
     true},
    {"5 M unknown parameters", five_million_unknown_parameters, true},
    {"a 64 MiB sample-path",
     [] {
       return R"({"fields":{"sample-path":"\")" + std::string((64 << 20) - 40, 'a') + R"(\""}})";
     },
     true},
};

// A state is read to its end before the engine is locked, so the audio thread keeps
// playing while a hostile one is read: a refused state never locks the engine, an
// accepted one only to apply its values (and to run initialize again). A note
// starts in every block, so a block sounds unless it met the lock; the audio
// thread spins, so the time it spent in silent blocks is the time the lock was
// held, which must be a small share of the load's. The longest silence is recorded.
TEST_P(EachFormat, HostileStatesAreReadWithoutHoldingUpTheAudio) {
  using Clock = std::chrono::steady_clock;
  using std::chrono::microseconds;
  auto driver = make_driver(GetParam());
  ASSERT_TRUE(driver->activate(48000.0, 256));
  const auto before = driver->save_state();
  std::atomic<bool> loading{false};
  std::atomic<bool> stop{false};
  std::atomic<int> sounding_while_loading{0};
  std::atomic<int> silent_while_loading{0};
  std::atomic<std::int64_t> silent_ns{0};
  std::atomic<std::int64_t> longest_silence_us{0};
  std::thread audio([&] {
    std::vector<float> left(256), right(256);
    Clock::time_point silent_since{};
    Clock::time_point last_end{};
    bool silent_before = false;
    while (!stop.load()) {
      const bool loading_before = loading.load();
      const Clock::time_point start = Clock::now();
      driver->render({256, {note_on(0, 60, 1.0f)}}, left.data(), right.data());
      const Clock::time_point end = Clock::now();
      const bool silent_run = std::exchange(silent_before, false);
      const Clock::time_point previous_end = std::exchange(last_end, end);
      if (!loading_before || !loading.load()) continue;
      if (std::any_of(left.begin(), left.end(), [](float v) { return v != 0.0f; })) {
        ++sounding_while_loading;
        continue;
      }
      // A run of silent blocks spans the time from its first block's start.
      silent_before = true;
      if (!silent_run) silent_since = start;
      ++silent_while_loading;
      silent_ns += std::chrono::duration_cast<std::chrono::nanoseconds>(
                       end - (silent_run ? previous_end : start))
                       .count();
      const std::int64_t silence =
          std::chrono::duration_cast<microseconds>(end - silent_since).count();
      longest_silence_us.store(std::max(longest_silence_us.load(), silence));
    }
  });
  for (const HostileState& hostile : kHostileStates) {
    SCOPED_TRACE(hostile.name);
    const std::string text = hostile.text();
    sounding_while_loading = 0;
    silent_while_loading = 0;
    silent_ns = 0;
    longest_silence_us = 0;
    std::int64_t loading_us = 0;
    for (int attempt = 0; attempt < 50 && sounding_while_loading.load() < 20; ++attempt) {
      const Clock::time_point start = Clock::now();
      loading.store(true);
      EXPECT_EQ(driver->load_state(text), hostile.accepted);
      loading.store(false);
      loading_us += std::chrono::duration_cast<microseconds>(Clock::now() - start).count();
    }
    EXPECT_GE(sounding_while_loading.load(), 20) << "the audio thread should have run meanwhile";
    if (hostile.accepted) {
      EXPECT_LE(silent_ns.load() / 100, loading_us)
          << silent_while_loading.load() << " silent blocks";
    } else {
      EXPECT_EQ(silent_while_loading.load(), 0);
    }
    EXPECT_EQ(driver->save_state(), before);
    ::testing::Test::RecordProperty(std::string("longest_silence_us ") + hostile.name,
                                    static_cast<int>(longest_silence_us.load()));
  }
  stop.store(true);
  audio.join();
}

INSTANTIATE_TEST_SUITE_P(Formats, EachFormat, ::testing::Values(Way::ClapNotes, Way::Vst3),
                         [](const auto& way) { return std::string(way_name(way.param)); });

}  // namespace
}  // namespace zelvo::test
