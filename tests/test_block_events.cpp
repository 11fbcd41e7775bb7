#include <gtest/gtest.h>

#include <vector>

#include "formats/block_events.h"
#include "params/float_param.h"

namespace zelvo::formats {

using namespace zelvo::params;

namespace {

std::vector<std::pair<std::uint32_t, std::uint8_t>> offsets_and_notes(
    std::span<const NoteEvent> events) {
  std::vector<std::pair<std::uint32_t, std::uint8_t>> out;
  for (const NoteEvent& e : events) out.emplace_back(e.offset, e.note);
  return out;
}

// Hosts may hand events out of order; the engine wants them by offset, with the
// host's order kept among equal offsets, and none beyond the block.
TEST(BlockEvents, OrdersByOffsetStablyAndDropsWhatLiesBeyond) {
  BlockEvents events(64);
  const std::pair<std::uint32_t, std::uint8_t> given[] = {
      {30, 1}, {5, 2}, {30, 3}, {64, 4}, {0, 5}, {5, 6}, {1000, 7}, {63, 8}, {5, 9}, {0, 10}};
  for (const auto& [offset, note] : given) events.push(NoteEvent::note_on(offset, note, 1.0f));
  // In a block of 64 the last valid offset is 63, so notes 4 (at 64) and 7 (at 1000) go. Notes 2,
  // 6 and 9 share offset 5 and stay in push order.
  EXPECT_EQ(offsets_and_notes(events.finish(64)),
            (std::vector<std::pair<std::uint32_t, std::uint8_t>>{
                {0, 5}, {0, 10}, {5, 2}, {5, 6}, {5, 9}, {30, 1}, {30, 3}, {63, 8}}));
}

TEST(BlockEvents, ReversedListsOfEverySizeComeOutSorted) {
  for (std::size_t count : {1u, 2u, 3u, 17u, 100u, 513u}) {
    BlockEvents events(1024);
    for (std::size_t i = 0; i < count; ++i) {
      // Offsets fall from count to 1 without repeats, which is why the check below can demand
      // strictly rising ones.
      events.push(NoteEvent::note_on(static_cast<std::uint32_t>(count - i),
                                     static_cast<std::uint8_t>(i % 128), 1.0f));
    }
    const auto sorted = events.finish(100000);
    ASSERT_EQ(sorted.size(), count);
    for (std::size_t i = 1; i < count; ++i) EXPECT_LT(sorted[i - 1].offset, sorted[i].offset);
  }
}

TEST(BlockEvents, DropsEventsPastItsCapacity) {
  BlockEvents events(3);
  EXPECT_TRUE(events.push(NoteEvent::note_on(0, 1, 1.0f)));
  EXPECT_TRUE(events.push(NoteEvent::note_on(0, 2, 1.0f)));
  EXPECT_TRUE(events.push(NoteEvent::note_on(0, 3, 1.0f)));
  // The refused push must leave the three stored events intact.
  EXPECT_FALSE(events.push(NoteEvent::note_on(0, 4, 1.0f)));
  EXPECT_EQ(events.finish(10).size(), 3u);
  events.clear();
  EXPECT_TRUE(events.finish(10).empty());
}

// A parameter's value must survive the block whatever its offset: changes at or
// past the end apply after the last sample, and when the buffer is full the last
// value of each parameter is kept for then, while notes past it are dropped.
TEST(BlockEvents, KeepsParameterChangesPastTheEndAndPastTheCapacity) {
  FloatParam gain("gain", "Gain", 0.0f, {0.0f, 1.0f}, {});
  FloatParam tune("tune", "Tune", 0.0f, {0.0f, 1.0f}, {});
  BlockEvents events(4);
  events.push(NoteEvent::param_plain(70, gain, 0.1f));
  events.push(NoteEvent::note_on(5, 1, 1.0f));
  events.push(NoteEvent::param_plain(3, tune, 0.2f));
  events.push(NoteEvent::note_on(90, 2, 1.0f));
  EXPECT_FALSE(events.push(NoteEvent::param_plain(10, gain, 0.3f)));
  EXPECT_FALSE(events.push(NoteEvent::note_on(11, 3, 1.0f)));
  EXPECT_FALSE(events.push(NoteEvent::param_modulation(12, gain, 0.05f)));
  EXPECT_FALSE(events.push(NoteEvent::param_plain(13, gain, 0.4f)));
  const auto finished = events.finish(64);
  struct Seen {
    NoteEvent::Kind kind;
    std::uint32_t offset;
    float value;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  for (const NoteEvent& e : finished) seen.push_back({e.kind, e.offset, e.value});
  using K = NoteEvent::Kind;
  EXPECT_EQ(seen, (std::vector<Seen>{{K::ParamPlain, 3, 0.2f},
                                     {K::NoteOn, 5, 1.0f},
                                     {K::ParamPlain, 64, 0.1f},
                                     {K::ParamPlain, 64, 0.4f},
                                     {K::ParamModulation, 64, 0.05f}}));
  for (const NoteEvent& e : finished) apply_param_event(e);
  EXPECT_EQ(gain.unmodulated_plain(), 0.4f);
  EXPECT_EQ(gain.modulation_offset(), 0.05f);
  EXPECT_EQ(tune.plain(), 0.2f);
}

}  // namespace
}  // namespace zelvo::formats
