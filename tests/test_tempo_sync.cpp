// Sync: the stretch speed that makes the region last its beats at the host's
// tempo, and the engine following the tempo block by block.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "instrument/sampler_engine.h"
#include "instrument/tempo_sync.h"

namespace zelvo::instrument {
namespace {

using params::NoteEvent;
using sample::SampleData;
using sample::SharedSample;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(TempoSync, AHostTempoIsTakenWhenItIsAPositiveNumber) {
  const struct {
    std::optional<double> given;
    double taken;
  } cases[] = {{140.0, 140.0},        {0.5, 0.5},         {10000.0, 10000.0},
               {std::nullopt, 120.0}, {0.0, 120.0},       {-90.0, 120.0},
               {kNaN, 120.0},         {kInfinity, 120.0}, {-kInfinity, 120.0}};
  for (const auto& c : cases) {
    EXPECT_EQ(usable_tempo(c.given), c.taken) << (c.given ? *c.given : -1.0);
  }
}

TEST(TempoSync, TheRegionIsWhatANoteOutsideSliceModePlays) {
  EXPECT_DOUBLE_EQ(region_seconds(74970, 44100.0f, 0.0f, 1.0f), 1.7);
  EXPECT_DOUBLE_EQ(region_seconds(88200, 44100.0f, 0.25f, 0.75f), 1.0);
  // At least 64 frames, and no more than the sample; nothing of a sample too short to play.
  // (The fractions are floats: 0.5 + 0.01 is a little below 0.51.)
  EXPECT_NEAR(region_seconds(44100, 44100.0f, 0.5f, 0.5f), 441.0 / 44100.0, 1e-6);
  EXPECT_NEAR(region_seconds(100000, 8000.0f, 0.5f, 0.0f), 1000.0 / 8000.0, 1e-6);
  EXPECT_DOUBLE_EQ(region_seconds(10, 44100.0f, 0.0f, 1.0f), 10.0 / 44100.0);
  EXPECT_EQ(region_seconds(1, 44100.0f, 0.0f, 1.0f), 0.0);
  EXPECT_EQ(region_seconds(1000, 0.0f, 0.0f, 1.0f), 0.0);
}

TEST(TempoSync, TheSpeedFitsTheRegionToItsBeatsWithinTheStretchsRange) {
  const struct {
    double seconds, tempo;
    int beats;
    float speed;
  } cases[] = {
      {1.7, 120.0, 4, 0.85f},       // the loop lasts 2 s
      {1.7, 140.0, 4, 0.9916667f},  // 1.714 s
      {2.0, 120.0, 1, 4.0f},        // would be 8x
      {60.0, 20.0, 32, 0.625f},     // the whole 60 s at 20 bpm
      {60.0, 10000.0, 1, 4.0f},    {64.0 / 44100.0, 20.0, 32, 0.1f}, {0.0, 120.0, 4, 0.1f},
      {1.7, kInfinity, 4, 4.0f},   {kNaN, 120.0, 4, 0.1f},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(synced_speed(c.seconds, c.tempo, c.beats), c.speed)
        << c.seconds << " s at " << c.tempo << " bpm in " << c.beats << " beats";
  }
}

// A loud, constant sample of `seconds` at 44.1 kHz.
SharedSample loop_of(double seconds) {
  const auto frames = static_cast<std::size_t>(std::lround(seconds * 44100.0));
  return std::make_shared<const SampleData>("loop.wav", std::nullopt, 44100.0f,
                                            std::vector<float>(frames, 0.5f),
                                            std::vector<float>(frames, 0.5f));
}

struct Synced {
  std::unique_ptr<SamplerEngine> engine = std::make_unique<SamplerEngine>();
  std::vector<float> left, right;

  explicit Synced(SharedSample sample, int sync_index = 3) {
    engine->initialize(44100.0f, 4096);
    engine->slot()->publish(std::move(sample));
    SamplerParams& p = *engine->params();
    p.sync.set_plain(static_cast<float>(sync_index));
    p.loop.set_plain(1.0f);
    block(0);
  }
  // One block; the voice's stretch base after it.
  double block(std::size_t frames, std::vector<NoteEvent> events = {}) {
    left.assign(frames, 0.0f);
    right.assign(frames, 0.0f);
    float* channels[2] = {left.data(), right.data()};
    engine->process(channels, 2, frames, events);
    return engine->voices()[0].stretch.position;
  }
};

// The base moves speed x (sample rate / engine rate) frames a sample: here the
// two rates are the same. (The speed is a float: 0.85 to seven digits.)
TEST(TempoSync, TheStretchRunsAtTheSyncedSpeedWithoutTheStretchSwitch) {
  Synced s(loop_of(1.7));
  s.engine->set_tempo(120.0);
  ASSERT_FALSE(s.engine->params()->stretch.value());
  const double after_first = s.block(1000, {NoteEvent::note_on(0, 60, 1.0f)});
  EXPECT_NEAR(after_first, 1000 * 0.85, 1e-3);
  EXPECT_EQ(s.engine->voices()[0].playback.position, 0.0) << "plain playback stays put";
  // A new tempo from the next block on.
  s.engine->set_tempo(70.0);
  EXPECT_NEAR(s.block(1000) - after_first, 1000 * 1.7 * 70.0 / 240.0, 1e-3);
  EXPECT_FLOAT_EQ(s.engine->feedback()->tempo.load(), 70.0f);
  // No tempo from the host: 120.
  s.engine->set_tempo(std::nullopt);
  const double before = s.engine->voices()[0].stretch.position;
  EXPECT_NEAR(s.block(1000) - before, 1000 * 0.85, 1e-3);
}

// Four beats at 120 bpm: the base wraps to the region's start after 2 s.
TEST(TempoSync, TheLoopLastsItsBeats) {
  for (const double tempo : {120.0, 140.0}) {
    Synced s(loop_of(1.7));
    s.engine->set_tempo(tempo);
    double last = s.block(1, {NoteEvent::note_on(0, 60, 1.0f)});
    std::size_t played = 1;
    while (true) {
      const double now = s.block(1);
      ++played;
      if (now < last) break;
      last = now;
      ASSERT_LT(played, 200000u);
    }
    EXPECT_NEAR(static_cast<double>(played) / 44100.0, 4 * 60.0 / tempo, 1.0 / 44100.0) << tempo;
  }
}

// Slices play at the speed the region from start to end sets.
TEST(TempoSync, SlicesPlayAtTheRegionsSpeed) {
  const SharedSample loop = loop_of(1.7);
  Synced s(std::make_shared<const SampleData>(
      loop->with_slices(sample::SliceMarkers{0.0f, 0.25f, 0.5f, 0.75f})));
  s.engine->params()->play_mode.set_plain(2.0f);
  s.engine->set_tempo(120.0);
  const double start = 0.5 * 74970;
  EXPECT_NEAR(s.block(1000, {NoteEvent::note_on(0, 50, 1.0f)}) - start, 1000 * 0.85, 1e-3);
}

// Whatever the host sends, block by block, the speed stays in the stretch's range
// and the output finite.
TEST(TempoSync, HostileTemposAndRegionsStayInRange) {
  const double tempos[] = {0.0, -120.0, kNaN, 10000.0, kInfinity, 1e300, 1e-300, 20.0, 333.3};
  struct Region {
    double seconds;
    float start, end;
  };
  for (const Region& region :
       {Region{1.0 / 44100.0, 0.0f, 1.0f}, Region{60.0, 0.0f, 1.0f}, Region{1.7, 0.5f, 0.5f}}) {
    for (int sync = 1; sync <= 6; ++sync) {
      Synced s(loop_of(region.seconds), sync);
      s.engine->params()->start.set_plain(region.start);
      s.engine->params()->end.set_plain(region.end);
      double before = s.block(16, {NoteEvent::note_on(0, 60, 1.0f)});
      for (std::size_t b = 0; b < 2 * std::size(tempos); ++b) {
        s.engine->set_tempo(tempos[b % std::size(tempos)]);
        const double after = s.block(16);
        for (float v : s.left) ASSERT_TRUE(std::isfinite(v));
        if (!s.engine->voices()[0].active) break;  // a one-frame sample never sounds
        // Forward within a block unless the loop wrapped.
        if (after > before) {
          EXPECT_GE(after - before, 16 * 0.1 - 1e-9);
          EXPECT_LE(after - before, 16 * 4.0 + 1e-9);
        }
        before = after;
      }
    }
  }
}

}  // namespace
}  // namespace zelvo::instrument
