/*
 * Pins the parameter set that hosts and saved sessions depend on: order, IDs, ranges, defaults,
 * texts and numeric IDs. A table is compared row by row with a fresh SamplerParams, and further
 * tests check the mapping between plain values and 0..1 positions, the smoothing setup and the
 * persisted fields. The last tests change values through the setters and check snapping, clamping,
 * NaN handling and modulation. Many comparisons are exact on purpose, so even a small change in
 * the arithmetic shows up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "instrument/sampler_params.h"

namespace zelvo::instrument {
namespace {

// One expected parameter. The limits and the default are plain values, which for an enum are
// choice indices and for a bool 0 or 1.
struct Row {
  const char* id;
  const char* name;
  params::ParamKind kind;
  float min;
  float max;
  float default_plain;
  const char* default_text;  // with unit
  const char* unit;
  // Zero for a continuous parameter, otherwise one less than the number of choices: dac runs from
  // 0 to 3 and has 3 steps.
  int steps;
};

using K = params::ParamKind;

// The parameter table as hosts see it, in declaration order.
const Row kRows[] = {
    {"play_mode", "Play Mode", K::Enum, 0, 2, 0, "Chromatic", "", 2},
    {"dac", "DAC Profile", K::Enum, 0, 3, 0, "Amiga 500", "", 3},
    {"bits", "Bit Depth", K::Float, 4, 24, 8, "8.0 bit", " bit", 0},
    {"rate", "Sample Rate", K::Float, 4000, 44100, 22050, "22.0 kHz", "", 0},
    {"led", "Amiga LED Filter", K::Bool, 0, 1, 1, "On", "", 1},
    {"start", "Start", K::Float, 0, 0.95f, 0, "0.0%", "%", 0},
    {"end", "End", K::Float, 0.05f, 1, 1, "100.0%", "%", 0},
    {"loop", "Loop", K::Bool, 0, 1, 0, "Off", "", 1},
    {"reverse", "Reverse", K::Bool, 0, 1, 0, "Off", "", 1},
    {"mono", "Mono", K::Bool, 0, 1, 0, "Off", "", 1},
    {"glide", "Glide", K::Float, 0, 0.5f, 0, "0.00 s", " s", 0},
    {"tune", "Tune", K::Float, -24, 24, 0, "0.00 st", " st", 0},
    {"stretch", "Cyclic Stretch", K::Bool, 0, 1, 0, "Off", "", 1},
    {"speed", "Stretch Speed", K::Float, 0.15f, 2.5f, 0.5f, "0.50x", "x", 0},
    {"grain", "Grain Size", K::Float, 15, 150, 45, "45 ms", " ms", 0},
    {"jitter", "Grain Jitter", K::Float, 0, 1, 0, "0", "", 0},
    {"loop_xfade", "Loop Crossfade", K::Float, 0, 50, 5, "5.0 ms", " ms", 0},
    {"slice_choke", "Slice Choke", K::Bool, 0, 1, 1, "On", "", 1},
    {"flt_mode", "Filter Mode", K::Enum, 0, 2, 0, "LP", "", 2},
    {"cutoff", "Filter Cutoff", K::Float, 80, 20000, 20000, "20.0 kHz", "", 0},
    {"res", "Resonance", K::Float, 0, 0.9f, 0.1f, "10", "", 0},
    {"vel_flt", "Vel -> Filter", K::Float, 0, 1, 0, "0", "", 0},
    {"atk", "Attack", K::Float, 0.001f, 2, 0.002f, "0.002 s", " s", 0},
    {"dec", "Decay", K::Float, 0.01f, 3, 0.25f, "0.25 s", " s", 0},
    {"sus", "Sustain", K::Float, 0, 1, 0.85f, "85", "", 0},
    {"rel", "Release", K::Float, 0.005f, 3, 0.08f, "0.080 s", " s", 0},
    {"out_gain", "Output Gain", K::Float, -24, 12, 0, "0.0 dB", " dB", 0},
    {"sync", "Sync", K::Enum, 0, 6, 0, "Off", "", 6},
};

TEST(SamplerParams, FreshInstanceMatchesTheTableInOrder) {
  SamplerParams params;
  // Must stop the test on a mismatch, because the loop indexes both lists with the same i. Rows
  // are matched by position, so a parameter that moves needs its row moved too.
  ASSERT_EQ(params.all().size(), std::size(kRows));
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    const Row& row = kRows[i];
    const params::Param& p = *params.all()[i];
    // Adds the parameter's ID to any failure in this pass; the checks below do not name it
    // themselves.
    SCOPED_TRACE(row.id);
    EXPECT_EQ(p.id(), row.id);
    EXPECT_EQ(p.name(), row.name);
    EXPECT_EQ(p.kind(), row.kind);
    EXPECT_EQ(p.min_plain(), row.min);
    EXPECT_EQ(p.max_plain(), row.max);
    EXPECT_EQ(p.default_plain(), row.default_plain);
    EXPECT_EQ(p.plain(), row.default_plain);
    EXPECT_EQ(p.unmodulated_plain(), row.default_plain);
    EXPECT_EQ(p.modulation_offset(), 0.0f);
    EXPECT_EQ(p.unit(), row.unit);
    EXPECT_EQ(p.step_count(), row.steps);
    EXPECT_EQ(p.plain_to_text(p.plain(), true), row.default_text);
    EXPECT_EQ(p.normalized(), p.default_normalized());
    // Compares addresses: lookup by ID must give the very object that sits in the ordered list.
    EXPECT_EQ(params.find(row.id), &p);
  }
  EXPECT_EQ(params.find("nope"), nullptr);
}

TEST(SamplerParams, NormalizedDefaultsFollowTheSkewedMapping) {
  SamplerParams params;
  EXPECT_EQ(params.cutoff.default_normalized(), 1.0f);
  EXPECT_EQ(params.rate.default_normalized(),
            std::pow((22050.0f - 4000.0f) / 40100.0f, 0.35355338f));
  EXPECT_EQ(params.glide.default_normalized(), 0.0f);
  // A skew of 0.5 is a square root: 0.35 / 2.35 is about 0.149, which gives a position of about
  // 0.386.
  EXPECT_EQ(params.speed.default_normalized(), std::sqrt((0.5f - 0.15f) / 2.35f));
  EXPECT_EQ(params.atk.default_normalized(), std::pow(0.001f / 1.999f, 0.17677669f));
  // Bit depth has no skew, so the position is simply (8 - 4) / 20 = 0.2.
  EXPECT_EQ(params.bits.default_normalized(), 0.2f);
  EXPECT_EQ(params.dac.default_normalized(), 0.0f);
  EXPECT_EQ(params.led.default_normalized(), 1.0f);
}

// The skew factors as hosts meet them: half the knob's travel lands where the
// factor puts it, and every plain value comes back from its normalized one.
TEST(SamplerParams, SkewedRangesPlaceHalfTravelAndRoundTrip) {
  struct Skewed {
    const char* id;
    float skew;
  };
  const Skewed skewed[] = {{"rate", 0.35355338f}, {"atk", 0.17677669f}, {"glide", 0.25f},
                           {"speed", 0.5f},       {"cutoff", 0.25f},    {"dec", 0.25f},
                           {"rel", 0.25f}};
  SamplerParams params;
  for (const Skewed& s : skewed) {
    SCOPED_TRACE(s.id);
    const params::Param& p = *params.find(s.id);
    const float span = p.max_plain() - p.min_plain();
    // Exactly: hosts store positions, and a factor one bit off moves this one.
    EXPECT_EQ(p.normalized_to_plain(0.5f), p.min_plain() + std::pow(0.5f, 1.0f / s.skew) * span);
    for (int k = 0; k <= 64; ++k) {
      const float plain = p.min_plain() + span * static_cast<float>(k) / 64.0f;
      // The tolerance scales with the span, since the ranges differ widely: about 0.04 Hz for
      // rate, but half a millionth of a second for glide.
      EXPECT_NEAR(p.normalized_to_plain(p.plain_to_normalized(plain)), plain, span * 1e-6f)
          << plain;
    }
  }
}

TEST(SamplerParams, NumericIdsAreTheStableHash) {
  SamplerParams params;
  // Each step multiplies the running value by 31 and adds the next character code: (108 * 31 +
  // 101) * 31 + 100 = 107019.
  EXPECT_EQ(params.led.numeric_id(), 107019u);
  EXPECT_EQ(params::param_numeric_id("led"), 107019u);
  // Long IDs wrap at 32 bits and lose the top bit; all 27 stay distinct.
  std::set<std::uint32_t> ids;
  for (const params::Param* p : params.all()) {
    EXPECT_EQ(p->numeric_id() & 0x80000000u, 0u);
    ids.insert(p->numeric_id());
  }
  // The set drops duplicates, so two IDs sharing a number would leave it smaller than the
  // parameter list.
  EXPECT_EQ(ids.size(), params.all().size());
  // An ID long enough to overflow: its first six characters already give 3395319053, which needs
  // the top bit, and the seventh goes past 32 bits.
  EXPECT_EQ(params::param_numeric_id("slice_choke"), 1953740439u);
}

TEST(SamplerParams, SmoothedParametersAreTheFourThatGlide) {
  SamplerParams params;
  int smoothed = 0;
  for (params::Param* p : params.all()) {
    // Only float parameters are counted. The cast yields null for the other kinds, and the second
    // condition is then not evaluated.
    if (auto* f = dynamic_cast<params::FloatParam*>(p); f && f->smoothed()) ++smoothed;
  }
  EXPECT_EQ(smoothed, 4);
  for (params::FloatParam* p : params.smoothed()) EXPECT_TRUE(p->smoothed()) << p->id();
  EXPECT_EQ(params.cutoff.smoother().smoothing().style, params::SmoothingStyle::Logarithmic);
  EXPECT_EQ(params.tune.smoother().smoothing().milliseconds, 10.0f);
}

TEST(SamplerParams, PersistedFieldsStartEmptyAndAt840x518) {
  // These fields have no row in the table above, so their starting values are pinned here.
  SamplerParams params;
  EXPECT_EQ(params.sample_path->get(), "");
  EXPECT_EQ(params.editor_state->get().width, 840u);
  EXPECT_EQ(params.editor_state->get().height, 518u);
  EXPECT_EQ(params.editor_state->pending_request.load(), 0u);
  EXPECT_FALSE(params.editor_state->open.load());
}

TEST(FloatNormalization, ClampsAndMapsBothWays) {
  const params::FloatRange skewed{80.0f, 20000.0f, 0.25f};
  // Out-of-range input is clamped in both directions, to 0 or 1 as a position and to the range
  // limits as a plain value.
  EXPECT_EQ(skewed.normalize(10.0f), 0.0f);
  EXPECT_EQ(skewed.normalize(1e9f), 1.0f);
  EXPECT_EQ(skewed.denormalize(-1.0f), 80.0f);
  EXPECT_EQ(skewed.denormalize(2.0f), 20000.0f);
  EXPECT_EQ(skewed.denormalize(0.5f), 80.0f + std::pow(0.5f, 4.0f) * 19920.0f);
  // The step is a power of two, so n is exact on each pass and the loop really reaches 1.0.
  for (float n = 0.0f; n <= 1.0f; n += 0.0625f) {
    EXPECT_NEAR(skewed.normalize(skewed.denormalize(n)), n, 1e-5f);
  }
  // Without a third argument the range is linear, so halfway is -24 + 18 = -6.
  const params::FloatRange linear{-24.0f, 12.0f};
  EXPECT_EQ(linear.normalize(0.0f), 24.0f / 36.0f);
  EXPECT_EQ(linear.denormalize(0.5f), -6.0f);
}

TEST(ParamValues, SetNormalizedSnapsStepsAndIgnoresNaN) {
  SamplerParams params;
  params.dac.set_normalized(0.6f);  // 0.6 * 3 = 1.8 -> index 2
  EXPECT_EQ(params.dac.index(), 2);
  // The stored position is the snapped one, 2/3, not the 0.6 that was passed in.
  EXPECT_EQ(params.dac.normalized(), 2.0f / 3.0f);
  params.play_mode.set_normalized(0.25f);  // rounds to 1 of 0..2 (0.5 away from zero)
  EXPECT_EQ(params.play_mode.index(), 1);
  params.led.set_normalized(0.0f);
  EXPECT_FALSE(params.led.value());
  params.led.set_normalized(1.0f);
  EXPECT_TRUE(params.led.value());

  params.cutoff.set_normalized(0.5f);
  EXPECT_EQ(params.cutoff.normalized(), 0.5f);
  EXPECT_EQ(params.cutoff.value(), params.cutoff.range().denormalize(0.5f));
  // A NaN through either setter leaves the earlier position of 0.5 in place.
  params.cutoff.set_normalized(NAN);
  params.cutoff.set_plain(NAN);
  EXPECT_EQ(params.cutoff.normalized(), 0.5f);

  // Plain means the stored unit, not the displayed one: 50 is clamped to 0.95 here, whereas the
  // typed text "50" reads as 0.5.
  params.start.set_plain(50.0f);
  EXPECT_EQ(params.start.value(), 0.95f);
  params.dac.set_plain(7.0f);
  EXPECT_EQ(params.dac.index(), 3);
  params.dac.set_plain(-2.0f);
  EXPECT_EQ(params.dac.index(), 0);
}

TEST(ParamValues, ModulationOffsetsTheValueButNotTheSavedOne) {
  SamplerParams params;
  params.bits.set_normalized(0.5f);  // 14 bit
  // The offset is added to the position, not to the plain value: 0.5 + 0.25 = 0.75, and 4 + 0.75 *
  // 20 = 19 bit. The unmodulated value stays at 14.
  params.bits.set_modulation_offset(0.25f);
  EXPECT_EQ(params.bits.value(), 19.0f);
  EXPECT_EQ(params.bits.unmodulated_plain(), 14.0f);
  EXPECT_EQ(params.bits.unmodulated_normalized(), 0.5f);
  params.bits.set_modulation_offset(1.0f);  // clamped at the top of the range
  EXPECT_EQ(params.bits.value(), 24.0f);
  // An offset replaces the previous one instead of adding to it, so 0 restores the base value,
  // even after the clamp above.
  params.bits.set_modulation_offset(0.0f);
  EXPECT_EQ(params.bits.value(), 14.0f);
}

}  // namespace
}  // namespace zelvo::instrument
