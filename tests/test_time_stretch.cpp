/*
 * Renders voices one sample at a time through the grain stretch and compares the voice's state and
 * output with values worked out separately. A sample whose left channel encodes the frame index
 * lets the output show which frames were read. Each voice is started on a sample and then passed
 * with a context to render_voice, which advances the base position and the grain phase held in the
 * voice; the tests read those fields between calls. The last two tests check the phase and weight
 * helpers directly against the plain formulas.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "dsp/converter.h"
#include "dsp/fast_math.h"
#include "dsp/time_stretch.h"
#include "dsp/voice.h"
#include "instrument/sample_source.h"
#include "sample/sample_data.h"
#include "support/voice_contexts.h"

namespace zelvo::dsp {

using namespace zelvo::instrument;
using namespace zelvo::sample;

namespace {

// Left holds i / frames, so an output value tells the position it was read from: frame 25000 of
// 100000 gives 0.25. Right is constant, so it stays at 0.25 only while the weights of the mixed
// grains add up to one.
SampleData ramp(std::size_t frames, float rate) {
  std::vector<float> l(frames), r(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    l[i] = static_cast<float>(i) / static_cast<float>(frames);
    r[i] = 0.25f;
  }
  return SampleData("ramp", std::nullopt, rate, std::move(l), std::move(r));
}

VoiceContext stretch_context(float rate) {
  VoiceContext c = test::transparent_context(rate);
  c.stretch.on = true;
  return c;
}

// The region is given as fractions of the sample, so 0.5 to 1.0 of 10000 frames is 5000 up to
// 10000. The direction set here only settles the start; rendering takes its own from the context,
// so reverse tests set both.
Voice started(const SampleData& s, std::uint8_t note, bool reverse, float start = 0.0f,
              float end = 1.0f) {
  Voice v;
  start_voice(v, sample_source(s),
              {.note = note,
               .counter = 9,
               .start_fraction = start,
               .end_fraction = end,
               .reverse = reverse});
  return v;
}

TEST(GrainLength, SinglePrecisionMillisecondsRaisedTo128Frames) {
  struct Case {
    float rate;
    float grain;
    double frames;
  };
  // The grain setting is held to 12..180 ms before the floor of 128 frames applies: 5 ms at 44100
  // counts as 12 ms, or 529.2 frames, and 500 ms as 180 ms, or 7938. At 8000, 15 ms would be 120
  // frames and is raised to 128. NaN falls to the 12 ms end.
  for (const Case c :
       {Case{44100.0f, 45.0f, 1984.5}, Case{8000.0f, 45.0f, 360.0}, Case{8000.0f, 12.0f, 128.0},
        Case{8000.0f, 15.0f, 128.0}, Case{44100.0f, 5.0f, 529.2}, Case{44100.0f, 500.0f, 7938.0},
        Case{48000.0f, std::numeric_limits<float>::quiet_NaN(), 576.0}}) {
    EXPECT_NEAR(grain_length(c.rate, c.grain), c.frames, 2e-3) << c.rate << " " << c.grain;
  }
  // Computed in float, then widened: 44100 * 45 * 0.001 in float is not 1984.5.
  EXPECT_EQ(grain_length(44100.0f, 45.0f), static_cast<double>(44100.0f * 45.0f * 0.001f));
}

TEST(CyclicStretch, WithoutJitterTheGrainsStayHalfAGrainApart) {
  const SampleData s = ramp(200000, 44100.0f);
  VoiceContext c = stretch_context(44100.0f);
  Voice v = started(s, 72, false);  // grains at twice the rate: r = 2
  const double g = grain_length(44100.0f, c.stretch.grain);
  int wraps = 0;
  for (int i = 0; i < 10000; ++i) {
    const double before = v.stretch.grain_phase;
    render_voice(v, sample_source(s), c);
    // The phase moves about two frames a sample, far less than a grain, so it can only fall by
    // wrapping.
    if (v.stretch.grain_phase < before) ++wraps;
    ASSERT_EQ(v.stretch.grain_offset, 0.0);
    ASSERT_GE(v.stretch.grain_phase, 0.0);
    ASSERT_LT(v.stretch.grain_phase, g);
  }
  // 10000 samples at two frames each cover 20000 frames of phase; with a grain of 1984.5 frames
  // that is 10.08 grains, so 10 wraps.
  EXPECT_EQ(wraps, static_cast<int>(10000 * 2.0 / g));
}

TEST(CyclicStretch, JitterDrawsANewOffsetAtEachWrapWithinAQuarterGrain) {
  const SampleData s = ramp(200000, 44100.0f);
  VoiceContext c = stretch_context(48000.0f);
  c.stretch.jitter = 1.0f;
  Voice v = started(s, 60, false);
  // The grain is measured at the sample's 44100, not at the 48000 of the context.
  const double g = grain_length(44100.0f, c.stretch.grain);
  std::uint32_t rng = v.stretch.rng;
  int draws = 0;
  for (int i = 0; i < 20000; ++i) {
    const double before_phase = v.stretch.grain_phase;
    const double before_offset = v.stretch.grain_offset;
    render_voice(v, sample_source(s), c);
    if (v.stretch.grain_phase >= before_phase) {
      ASSERT_EQ(v.stretch.grain_offset, before_offset) << "only a wrap draws";
      continue;
    }
    ++draws;
    // The test steps its own copy of the generator (xorshift by 13, 17 and 5) once per wrap. A
    // draw too many or too few in the voice would put the two out of step from then on.
    rng ^= rng << 13;
    rng ^= rng >> 17;
    rng ^= rng << 5;
    EXPECT_EQ(v.stretch.rng, rng);
    // The draw is mapped to -1..1 and scaled by a quarter grain: 4294967295 gives +g/4, a draw
    // near zero almost -g/4.
    EXPECT_DOUBLE_EQ(v.stretch.grain_offset, (2.0 * (rng / 4294967295.0) - 1.0) * g * 0.25);
    EXPECT_LE(std::fabs(v.stretch.grain_offset), g * 0.25);
  }
  EXPECT_GT(draws, 5);
}

TEST(CyclicStretch, TheBaseMovesAtTheSpeedIndependentlyOfThePitch) {
  const SampleData s = ramp(200000, 32000.0f);
  for (const bool reverse : {false, true}) {
    VoiceContext c = stretch_context(48000.0f);
    c.stretch.speed = 0.5f;
    c.playback.reverse = reverse;
    Voice v = started(s, 79, reverse);
    const double base = v.stretch.position;
    const double position = v.playback.position;
    for (int i = 0; i < 1000; ++i) render_voice(v, sample_source(s), c);
    // A third of a frame per sample, so the base moves about 333.3 frames in 1000 samples,
    // backwards in reverse. Note 79 does not enter the sum.
    const double step = 32000.0 / 48000.0 * (reverse ? -0.5 : 0.5);
    EXPECT_NEAR(v.stretch.position - base, 1000 * step, 1e-6) << reverse;
    EXPECT_EQ(v.playback.position, position) << "plain playback does not move";
  }
  // The speed is clamped to 0.1..4.
  VoiceContext c = stretch_context(44100.0f);
  // Sample and context share a rate, so one sample moves the base by the speed itself: 4 frames,
  // not 10.
  c.stretch.speed = 10.0f;
  Voice v = started(ramp(100000, 44100.0f), 60, false);
  render_voice(v, sample_source(ramp(100000, 44100.0f)), c);
  EXPECT_DOUBLE_EQ(v.stretch.position, 4.0);
}

TEST(CyclicStretch, WithoutLoopTheVoiceStopsWhenTheBasePassesTheRegion) {
  const SampleData s = ramp(10000, 44100.0f);
  VoiceContext c = stretch_context(44100.0f);
  c.stretch.speed = 1.0f;
  c.envelope.attack = 0.001f;
  // Forward from 5000 to 10000, in steps of one frame.
  Voice v = started(s, 60, false, 0.5f, 1.0f);
  int samples = 0;
  // Starts at one so that the zeros checked below must come from the render call that ended the
  // voice.
  StereoFrame last{1.0f, 1.0f};
  while (v.active && samples < 20000) {
    last = render_voice(v, sample_source(s), c);
    ++samples;
  }
  EXPECT_EQ(samples, 5000);
  EXPECT_EQ(last.left, 0.0f);
  EXPECT_EQ(last.right, 0.0f);
  // Reverse from 9999 down to 5000.
  c.playback.reverse = true;
  Voice r = started(s, 60, true, 0.5f, 1.0f);
  samples = 0;
  while (r.active && samples < 20000) {
    render_voice(r, sample_source(s), c);
    ++samples;
  }
  // One fewer than forward: 9999 - 4999 is 5000, and reaching the region's first frame already
  // ends the voice, just as reaching 10000 does going forward.
  EXPECT_EQ(samples, 4999);
  // With loop it wraps to the other end instead.
  c.playback.loop = true;
  Voice l = started(s, 60, true, 0.5f, 1.0f);
  // As many samples as ended the voice without loop; the last one puts the base back at 9999
  // instead of 5000.
  for (int i = 0; i < 4999; ++i) render_voice(l, sample_source(s), c);
  EXPECT_TRUE(l.active);
  EXPECT_EQ(l.stretch.position, 9999.0);
}

TEST(CyclicStretch, CrossfadesTheTwoGrainsWithAHannWeight) {
  // Grain A reads base + phase, grain B base + phase + G/2 (mod G); the weight
  // comes from the phase before the advance.
  const SampleData s = ramp(100000, 44100.0f);
  VoiceContext c = stretch_context(44100.0f);
  c.envelope.attack = 0.001f;
  c.envelope.sustain = 1.0f;
  c.stretch.speed = 0.1f;
  Voice v = started(s, 60, false, 0.2f, 1.0f);
  const double g = grain_length(44100.0f, c.stretch.grain);
  for (int i = 0; i < 3000; ++i) {
    // A copy, because rendering moves both the base and the phase that the expected value needs.
    const Voice before = v;
    const StereoFrame f = render_voice(v, sample_source(s), c);
    // An attack of 0.001 s is about 44 samples at 44100, so by 50 the envelope is at full level
    // and no longer scales the output.
    if (i < 50) continue;  // the attack
    const double a = before.stretch.position + before.stretch.grain_phase;
    const double b = before.stretch.position + std::fmod(g * 0.5 + before.stretch.grain_phase, g);
    const auto h = static_cast<float>(
        (1.0 - std::cos(2.0 * std::numbers::pi * before.stretch.grain_phase / g)) * 0.5);
    const float expected =
        static_cast<float>(a / 100000.0) * h + static_cast<float>(b / 100000.0) * (1.0f - h);
    ASSERT_NEAR(f.left, expected, 2e-6f) << i;
    ASSERT_NEAR(f.right, 0.25f, 1e-6f) << i;
  }
}

TEST(WrapPhase, EqualsTheFloatingRemainder) {
  for (const double g : {128.0, 1984.5001220703125, 7938.0}) {
    for (const double x :
         {0.0, 1.0, g * 0.5, g - 1e-9, g, g + 0.25, 2.0 * g - 1e-7, 2.0 * g, 5.5 * g, 1e12}) {
      // Exact equality is fair: for x between g and 2g the subtraction x - g has no rounding
      // error, so it agrees with fmod to the last bit. The inputs lie on both sides of g and of
      // 2g.
      EXPECT_EQ(wrap_phase(x, g, 2.0 * g), std::fmod(x, g)) << g << " " << x;
    }
  }
}

// The window's weight of grain A stays within 4e-8 of (1 - cos(2 pi phase / G)) / 2
// over a grain's phases, densely, and beyond them (step ratios above a grain).
TEST(GrainWeight, WithinItsBoundOfThePlainFormula) {
  for (const double g : {128.0, 1984.5001220703125, 7938.0}) {
    StretchSetup s;
    s.grain = g;
    s.inverse_grain = 1.0 / g;
    const auto exact = [g](double phase) {
      return (1.0 - std::cos(2.0 * std::numbers::pi * phase / g)) * 0.5;
    };
    double worst = 0.0;
    const int steps = 400000;
    // The last step is included, so the phase g itself is checked, where the weight is back at
    // zero.
    for (int i = 0; i <= steps; ++i) {
      const double phase = g * i / steps;
      worst = std::max(worst, std::fabs(grain_weight(phase, s) - exact(phase)));
    }
    // Phases past one grain must repeat the window: 1.25 grains weighs 0.5 and 5.5 grains weighs
    // 1.
    for (const double phase : {g * 1.25, g * 5.5, g * 1000.75, 1e9 + 0.5}) {
      worst = std::max(worst, std::fabs(grain_weight(phase, s) - exact(phase)));
    }
    EXPECT_LE(worst, 4e-8) << g;
    EXPECT_NEAR(grain_weight(0.0, s), 0.0f, 1e-8f);
    EXPECT_NEAR(grain_weight(g * 0.5, s), 1.0f, 1e-8f);
  }
}

}  // namespace
}  // namespace zelvo::dsp
