/*
 * Checks a voice's envelope and filter arithmetic, often with exact float equality, so expected
 * values depend on the order of their operations. The envelope tests step an EnvelopeState until
 * its stage changes, then compare the step count, the new stage and the level; one test follows a
 * whole voice into silence. The filter tests hold computed coefficients against by_formula, then
 * run samples through svf_tick, whose registers carry over from sample to sample. The last test
 * runs a plain-float copy of the LED and filter loops beside the library functions while denormals
 * are flushed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <ostream>
#include <vector>

#include "base/denormals.h"
#include "dsp/converter.h"
#include "dsp/envelope.h"
#include "dsp/filter.h"
#include "dsp/voice.h"
#include "instrument/sample_source.h"
#include "sample/sample_data.h"
#include "support/voice_contexts.h"

namespace zelvo::dsp {

using namespace zelvo::instrument;
using namespace zelvo::sample;

namespace {

EnvelopeRates rates_at(float rate, float attack, float decay, float sustain, float release) {
  return envelope_rates(EnvelopeSettings{attack, decay, sustain, release}, rate);
}

// Steps until the stage changes (or the voice falls silent); returns the count.
int steps_in_stage(EnvelopeState& e, const EnvelopeRates& r, int limit = 1000000) {
  const EnvelopeStage stage = e.stage;
  for (int n = 1; n <= limit; ++n) {
    // The step that leaves the stage is counted too, so a decay with nowhere to fall returns 1,
    // not 0.
    if (!step_envelope(e, r) || e.stage != stage) return n;
  }
  // No case expects -1, so an envelope stuck in its stage fails the comparison instead of hanging
  // the run.
  return -1;
}

struct TimingCase {
  const char* name;
  float rate;
  float attack, decay, sustain, release;
  EnvelopeStage stage;
  float level;
  int steps;  // until the stage ends
  EnvelopeStage next;
  float next_level;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in TimingCase's namespace;
// without it a failing case prints as raw bytes.
void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name << " at " << c.rate << " Hz"; }

class EnvelopeTimings : public testing::TestWithParam<TimingCase> {};

TEST_P(EnvelopeTimings, LinearSegments) {
  const TimingCase& c = GetParam();
  const EnvelopeRates rates = rates_at(c.rate, c.attack, c.decay, c.sustain, c.release);
  EnvelopeState e{c.level, c.stage};
  EXPECT_EQ(steps_in_stage(e, rates), c.steps);
  EXPECT_EQ(e.stage, c.next);
  // Exact equality demands that the last step lands on the target: 45 attack steps of 1/44.1 add
  // up to about 1.02 and must be cut to 1.
  EXPECT_EQ(e.level, c.next_level);
}

// Counts are seconds times rate, rounded up: a release of 0.08 s at 48 kHz takes 3840 steps, and
// half as many from level 0.5, since the slope is set for a fall from 1. Decay spreads its drop of
// 0.5 over 512 steps of 1/1024. A release of 0 still lasts 240 steps, or 5 ms. A choke takes 133
// steps, about 3 ms, although the release time is 3 s.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnvelopeTimings,
    testing::Values(
        // 1 / 44.1 per sample: full after 45 samples.
        TimingCase{"MinimumAttack", 44100.0f, 0.001f, 0.25f, 0.85f, 0.08f, EnvelopeStage::Attack,
                   0.0f, 45, EnvelopeStage::Decay, 1.0f},
        TimingCase{"AttackFloor", 44100.0f, 0.0f, 0.25f, 0.85f, 0.08f, EnvelopeStage::Attack, 0.0f,
                   45, EnvelopeStage::Decay, 1.0f},
        // 51.2 kHz makes the steps binary fractions, so the count is exact.
        TimingCase{"Decay", 51200.0f, 0.002f, 0.01f, 0.5f, 0.08f, EnvelopeStage::Decay, 1.0f, 512,
                   EnvelopeStage::Sustain, 0.5f},
        TimingCase{"FullSustainEndsDecayAtOnce", 48000.0f, 0.002f, 0.25f, 1.0f, 0.08f,
                   EnvelopeStage::Decay, 1.0f, 1, EnvelopeStage::Sustain, 1.0f},
        TimingCase{"Release", 48000.0f, 0.002f, 0.25f, 0.85f, 0.08f, EnvelopeStage::Release, 1.0f,
                   3840, EnvelopeStage::Idle, 0.0f},
        TimingCase{"ReleaseFromHalfTakesHalf", 48000.0f, 0.002f, 0.25f, 0.85f, 0.08f,
                   EnvelopeStage::Release, 0.5f, 1920, EnvelopeStage::Idle, 0.0f},
        TimingCase{"ReleaseFloor", 48000.0f, 0.002f, 0.25f, 0.85f, 0.0f, EnvelopeStage::Release,
                   1.0f, 240, EnvelopeStage::Idle, 0.0f},
        TimingCase{"Choke", 44100.0f, 0.002f, 0.25f, 0.85f, 3.0f, EnvelopeStage::Choke, 1.0f, 133,
                   EnvelopeStage::Idle, 0.0f}),
    [](const testing::TestParamInfo<TimingCase>& param_info) { return param_info.param.name; });

TEST(Envelope, SustainFollowsTheParameterAndZeroSustainStaysSounding) {
  EnvelopeState e{0.3f, EnvelopeStage::Sustain};
  EXPECT_TRUE(step_envelope(e, rates_at(48000.0f, 0.002f, 0.25f, 0.6f, 0.08f)));
  EXPECT_EQ(e.level, 0.6f);
  // sus 0: down to 0 in the decay time, then silent but sounding until a note-off.
  const EnvelopeRates zero = rates_at(51200.0f, 0.002f, 0.01f, 0.0f, 0.08f);
  EnvelopeState d{1.0f, EnvelopeStage::Decay};
  EXPECT_EQ(steps_in_stage(d, zero), 512);
  EXPECT_EQ(d.stage, EnvelopeStage::Sustain);
  // Level 0 does not end the voice: step_envelope keeps returning true in Sustain, but returns
  // false for the Idle state below at the same level.
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(step_envelope(d, zero));
  EXPECT_EQ(d.level, 0.0f);
  EnvelopeState idle{0.0f, EnvelopeStage::Idle};
  EXPECT_FALSE(step_envelope(idle, zero));
}

TEST(Envelope, TheVoiceIsSilentInTheSampleItsReleaseEnds) {
  std::vector<float> ones(50000, 1.0f);
  const SampleData sample("dc", std::nullopt, 48000.0f, ones, ones);
  const SourceView source = sample_source(sample);
  VoiceContext c = test::transparent_context(48000.0f);
  c.envelope.sustain = 1.0f;
  c.envelope.release = 0.001f;  // floored to 5 ms: 240 samples from full level
  Voice v;
  start_voice(v, source, {.note = 60, .counter = 1});
  // The release lasts 240 samples only from level 1, so the voice first runs past its attack; a
  // sustain of 1 then holds it there.
  for (int i = 0; i < 2000; ++i) render_voice(v, source, c);
  v.envelope.stage = EnvelopeStage::Release;
  std::vector<float> out;
  while (v.active) out.push_back(render_voice(v, source, c).left);
  // The call that clears v.active still returns a sample, so the silent one at index 239 is among
  // the 240.
  ASSERT_EQ(out.size(), 240u);
  EXPECT_GT(out[238], 0.0f);
  EXPECT_EQ(out[239], 0.0f);
  // An Idle voice that is still marked active clears the flag at its next sample.
  v.active = true;
  EXPECT_EQ(render_voice(v, source, c).left, 0.0f);
  EXPECT_FALSE(v.active);
}

// ------------------------------------------------------------------- filter

FilterCoefficients by_formula(float cutoff, float q, float sr) {
  // The limit of 0.45 times the rate keeps the tangent's argument at 0.45 pi at most, short of its
  // pole at pi/2; g then stops near 6.3. Regrouping this product may change the last bit and fail
  // the exact comparisons.
  const float g =
      std::tan(std::min(0.45f * sr, std::max(cutoff, 40.0f)) * std::numbers::pi_v<float> / sr);
  FilterCoefficients k;
  k.k = std::max(2.0f - 1.9f * std::clamp(q, 0.0f, 0.95f), 0.1f);
  // Solves the filter's feedback within one sample. With g and k.k positive the divisor exceeds 1;
  // for g = 1 and k.k = 2, a1, a2 and a3 all come to 0.25.
  k.a1 = 1.0f / (1.0f + g * (g + k.k));
  k.a2 = g * k.a1;
  k.a3 = g * k.a2;
  k.filter_on = true;
  return k;
}

void expect_coefficients(const FilterCoefficients& a, const FilterCoefficients& b) {
  EXPECT_EQ(a.a1, b.a1);
  EXPECT_EQ(a.a2, b.a2);
  EXPECT_EQ(a.a3, b.a3);
  EXPECT_EQ(a.k, b.k);
  EXPECT_EQ(a.filter_on, b.filter_on);
}

TEST(SharedFilter, OpenLowPassIsBypassedWhileBandAndHighPassStillFilter) {
  const FilterCoefficients off =
      shared_filter_coefficients(FilterMode::LP, 19500.0f, 0.5f, 48000.0f);
  EXPECT_FALSE(off.filter_on);
  // A bypassed filter carries fixed values: k is 2, although a resonance of 0.5 would give 1.05.
  expect_coefficients(off, {0.0f, 0.0f, 0.0f, 2.0f, false});
  expect_coefficients(shared_filter_coefficients(FilterMode::LP, 19499.0f, 0.5f, 48000.0f),
                      by_formula(19499.0f, 0.5f, 48000.0f));
  for (const FilterMode mode : {FilterMode::BP, FilterMode::HP}) {
    expect_coefficients(shared_filter_coefficients(mode, 20000.0f, 0.1f, 48000.0f),
                        by_formula(20000.0f, 0.1f, 48000.0f));
  }
}

TEST(SharedFilter, ResonanceAndTheTangentLimit) {
  EXPECT_EQ(shared_filter_coefficients(FilterMode::BP, 1000.0f, 0.0f, 48000.0f).k, 2.0f);
  // 2 - 1.9 * 0.9 is 0.29; below, a resonance of 5 is first clamped to 0.95, which gives 2 - 1.805
  // = 0.195.
  EXPECT_FLOAT_EQ(shared_filter_coefficients(FilterMode::BP, 1000.0f, 0.9f, 48000.0f).k, 0.29f);
  EXPECT_FLOAT_EQ(shared_filter_coefficients(FilterMode::BP, 1000.0f, 5.0f, 48000.0f).k, 0.195f);
  // At 8 kHz the cutoff inside the tangent stops at 0.45 * 8000 = 3600 Hz.
  expect_coefficients(shared_filter_coefficients(FilterMode::LP, 5000.0f, 0.3f, 8000.0f),
                      shared_filter_coefficients(FilterMode::LP, 3600.0f, 0.3f, 8000.0f));
  // Backs up the check above: below the limit the cutoff must still matter, or equal coefficients
  // would prove nothing.
  EXPECT_NE(shared_filter_coefficients(FilterMode::LP, 3000.0f, 0.3f, 8000.0f).a1,
            shared_filter_coefficients(FilterMode::LP, 3600.0f, 0.3f, 8000.0f).a1);
  expect_coefficients(shared_filter_coefficients(FilterMode::HP, 10.0f, 0.3f, 48000.0f),
                      by_formula(40.0f, 0.3f, 48000.0f));
  // by_formula cannot supply the expected value, as its std::clamp and std::max let a NaN
  // resonance through. A NaN coefficient would enter the registers and stay there through the
  // feedback.
  EXPECT_TRUE(shared_filter_coefficients(FilterMode::HP, NAN, NAN, 48000.0f).filter_on);
  EXPECT_TRUE(std::isfinite(shared_filter_coefficients(FilterMode::HP, NAN, NAN, 48000.0f).a1));
}

TEST(VoiceFilter, VelocityTracksTheCutoffPerVoice) {
  FilterSettings c;
  c.cutoff = 10000.0f;
  c.resonance = 0.4f;
  c.mode = FilterMode::LP;
  c.vel_to_filter = 1.0f;
  // Velocity 0.05 gives 5 % of the cutoff.
  const VoiceFilter quiet = voice_filter(c, 48000.0f, 0.05f);
  // Written as 1 - (1 - 0.05) because rounding makes that differ slightly from 0.05 in float, and
  // a1 is compared exactly.
  const FilterCoefficients five = by_formula((1.0f - (1.0f - 0.05f)) * 10000.0f, 0.4f, 48000.0f);
  EXPECT_EQ(quiet.kind, FilterKind::LowPass);
  EXPECT_EQ(left_of(quiet.a1), five.a1);
  EXPECT_EQ(left_of(quiet.k), five.k);
  EXPECT_NEAR((1.0f - (1.0f - 0.05f)) * 10000.0f, 500.0f, 0.01f);
  // Bounded below by 40 Hz.
  c.cutoff = 100.0f;
  EXPECT_EQ(left_of(voice_filter(c, 48000.0f, 0.05f).a1), by_formula(40.0f, 0.4f, 48000.0f).a1);
  // Full velocity at an open cutoff: the low-pass is bypassed for this voice.
  c.cutoff = 20000.0f;
  EXPECT_EQ(voice_filter(c, 48000.0f, 1.0f).kind, FilterKind::Off);
  // Velocity 0.5 brings 20 kHz down to 10 kHz, so the bypass is decided per voice, after the
  // scaling.
  EXPECT_EQ(voice_filter(c, 48000.0f, 0.5f).kind, FilterKind::LowPass);
  // At 0.01 and below the shared coefficients count.
  c.vel_to_filter = 0.01f;
  c.shared.filter_on = false;
  EXPECT_EQ(voice_filter(c, 48000.0f, 0.05f).kind, FilterKind::Off);
  c.shared.filter_on = true;
  // A marker value: working a1 out from the 20 kHz cutoff would give about 0.05, so 0.25 has to
  // come from c.shared.
  c.shared.a1 = 0.25f;
  c.mode = FilterMode::HP;
  const VoiceFilter shared = voice_filter(c, 48000.0f, 0.05f);
  EXPECT_EQ(shared.kind, FilterKind::HighPass);
  EXPECT_EQ(left_of(shared.a1), 0.25f);
}

TEST(VoiceFilter, StateVariableOutputs) {
  FilterSettings c;
  c.cutoff = 1000.0f;
  c.resonance = 0.2f;
  c.vel_to_filter = 1.0f;
  // Feeds a constant x left and -x right through a filter with fresh registers and returns the
  // last output. The mode it writes into c stays there after the call.
  const auto settle = [&](FilterMode mode, float x, int n) {
    c.mode = mode;
    const VoiceFilter f = voice_filter(c, 48000.0f, 1.0f);
    FilterRegisters st{splat(0.0f), splat(0.0f)};
    F32x2 y = splat(0.0f);
    for (int i = 0; i < n; ++i) {
      switch (f.kind) {
        case FilterKind::LowPass:
          y = svf_tick<FilterKind::LowPass>(pair(x, -x), st, f);
          break;
        case FilterKind::BandPass:
          y = svf_tick<FilterKind::BandPass>(pair(x, -x), st, f);
          break;
        case FilterKind::HighPass:
          y = svf_tick<FilterKind::HighPass>(pair(x, -x), st, f);
          break;
        case FilterKind::Off:
          break;
      }
    }
    return y;
  };
  // A constant input: the low-pass passes it, band- and high-pass remove it.
  EXPECT_NEAR(left_of(settle(FilterMode::LP, 0.5f, 5000)), 0.5f, 1e-5f);
  EXPECT_NEAR(right_of(settle(FilterMode::LP, 0.5f, 5000)), -0.5f, 1e-5f);
  EXPECT_NEAR(left_of(settle(FilterMode::BP, 0.5f, 5000)), 0.0f, 1e-5f);
  EXPECT_NEAR(left_of(settle(FilterMode::HP, 0.5f, 5000)), 0.0f, 1e-5f);
  // One step by hand.
  const VoiceFilter f = voice_filter(c, 48000.0f, 1.0f);
  // The last settle call left c.mode at high-pass, which fits the tick below. Nonzero registers
  // make each term count: on the left s1 is 0.1 and s2 is -0.3.
  FilterRegisters st{pair(0.1f, 0.2f), pair(-0.3f, 0.4f)};
  const F32x2 lp = svf_tick<FilterKind::HighPass>(pair(0.7f, -0.7f), st, f);
  const float a1 = left_of(f.a1), a2 = left_of(f.a2), a3 = left_of(f.a3), k = left_of(f.k);
  const float t = 0.7f - (-0.3f);
  const float bp = a1 * 0.1f + a2 * t;
  const float low = -0.3f + a2 * 0.1f + a3 * t;
  EXPECT_EQ(left_of(lp), 0.7f - k * bp - low);
  // Each register becomes twice its output minus its old value; for s2 the old value is -0.3,
  // hence the plus 0.3.
  EXPECT_EQ(left_of(st.s1), 2.0f * bp - 0.1f);
  EXPECT_EQ(left_of(st.s2), 2.0f * low + 0.3f);
}

bool subnormal(float v) { return v != 0.0f && std::fabs(v) < FLT_MIN; }

// The feedback loops no longer flush states below 1e-24 themselves; the audio
// thread runs with flush-to-zero and denormals-are-zero instead. An impulse
// ringing out through the LED filter and a resonant filter: what changes is
// below -200 dB (1e-10), nothing is ever subnormal, the states settle within a
// few steps of the smallest normal float (where a step flushed to zero leaves
// them) instead of at 0, and the caller's control word is back afterwards.
TEST(VoiceFilter, DenormalsFlushedInsteadOfAFlushInTheLoops) {
  const auto flushed = [](float v) { return std::fabs(v) < 1e-24f ? 0.0f : v; };
  FilterSettings settings;
  settings.cutoff = 150.0f;
  settings.resonance = 0.9f;
  settings.vel_to_filter = 1.0f;
  const float led_coefficient = led_coefficient_for(48000.0f);
  for (const FilterMode mode : {FilterMode::LP, FilterMode::BP, FilterMode::HP}) {
    SCOPED_TRACE(static_cast<int>(mode));
    settings.mode = mode;
    const VoiceFilter f = voice_filter(settings, 48000.0f, 1.0f);
    const float a1 = left_of(f.a1), a2 = left_of(f.a2), a3 = left_of(f.a3), k = left_of(f.k);
    // The loops as they were, in plain floats: the LED one-pole, then the filter.
    float led = 0.0f, s1 = 0.0f, s2 = 0.0f;
    F32x2 led_state = splat(0.0f);
    FilterRegisters st{splat(0.0f), splat(0.0f)};
    float largest_difference = 0.0f;
    // Read before the scope opens and compared after it closes, so the check covers what its
    // destructor restores.
    const std::uint32_t before = base::DenormalsFlushed::control_word();
    {
      const base::DenormalsFlushed scope;
      for (int i = 0; i < 400000; ++i) {
        const float x = i < 8 ? 0.9f : 0.0f;
        led = flushed(led + (x - led) * led_coefficient);
        const float t = led - s2;
        // bp and lp both read the registers of the previous sample, so s1 and s2 are overwritten
        // only afterwards; updating s1 earlier would change lp.
        const float bp = a1 * s1 + a2 * t;
        const float lp = s2 + a2 * s1 + a3 * t;
        s1 = flushed(2.0f * bp - s1);
        s2 = flushed(2.0f * lp - s2);
        const float old = mode == FilterMode::LP   ? lp
                          : mode == FilterMode::BP ? bp
                                                   : led - k * bp - lp;

        const F32x2 y = led_filter(led_state, splat(x), splat(led_coefficient));
        F32x2 out;
        switch (mode) {
          case FilterMode::LP:
            out = svf_tick<FilterKind::LowPass>(y, st, f);
            break;
          case FilterMode::BP:
            out = svf_tick<FilterKind::BandPass>(y, st, f);
            break;
          case FilterMode::HP:
            out = svf_tick<FilterKind::HighPass>(y, st, f);
            break;
        }
        largest_difference = std::max(largest_difference, std::fabs(left_of(out) - old));
        ASSERT_FALSE(subnormal(left_of(out)) || subnormal(left_of(led_state)) ||
                     subnormal(left_of(st.s1)) || subnormal(left_of(st.s2)))
            << "at " << i;
      }
    }
    EXPECT_EQ(base::DenormalsFlushed::control_word(), before);
    EXPECT_LT(largest_difference, 1e-10f);
    EXPECT_LT(std::fabs(left_of(led_state)), 1e-36f);
    EXPECT_LT(std::fabs(left_of(st.s1)), 1e-35f);
    EXPECT_LT(std::fabs(left_of(st.s2)), 1e-35f);
  }
}

}  // namespace
}  // namespace zelvo::dsp
