/*
 * Exercises a sampler voice from the moment it is set up over a region of a sample to the frames
 * it gives and the point where it stops. Helpers build samples from functions of the frame index,
 * so expected values can be worked out by hand; the context holds the settings and the voice holds
 * the running state. A second, plain rendering of the chain works on a copy of the voice, and the
 * two are compared sample by sample over a table of configurations. The same table then checks
 * that rendering in blocks matches rendering one sample at a time. Filter coefficients are stored
 * in the context, so they must be worked out again after its settings change and before the first
 * frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "dsp/chain_key.h"
#include "dsp/converter.h"
#include "dsp/filter.h"
#include "dsp/voice.h"
#include "instrument/sample_source.h"
#include "sample/sample_data.h"
#include "support/voice_contexts.h"

namespace zelvo::dsp {

using namespace zelvo::instrument;
using namespace zelvo::sample;

namespace {

using Shape = std::function<float(std::size_t)>;

SampleData make_sample(std::size_t frames, float rate, const Shape& left, const Shape& right) {
  std::vector<float> l(frames), r(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    l[i] = left(i);
    r[i] = right(i);
  }
  return SampleData("test", std::nullopt, rate, std::move(l), std::move(r));
}

// Left holds the frame index, right its negative: a read shows where it was taken.
SampleData index_sample(std::size_t frames, float rate = 44100.0f) {
  // A float holds whole numbers exactly up to 2^24, far above the frame counts used here, so an
  // index comes back without rounding and a value of 3.7 can be read as a position of 3.7.
  return make_sample(
      frames, rate, [](std::size_t i) { return static_cast<float>(i); },
      [](std::size_t i) { return -static_cast<float>(i); });
}

// Two detuned tones: something for every stage to work on.
SampleData tone_sample(std::size_t frames, float rate = 44100.0f) {
  // The channels differ in pitch and level, and the right one also carries a constant 0.1, so
  // swapped channels or state shared between them would show up in a comparison.
  return make_sample(
      frames, rate, [](std::size_t i) { return 0.6f * std::sin(0.031f * static_cast<float>(i)); },
      [](std::size_t i) { return 0.5f * std::sin(0.047f * static_cast<float>(i)) + 0.1f; });
}

using test::context_at;
using test::transparent_context;

// Call this after the last change to mode, cutoff, resonance or sample rate. Reference::render
// takes filter.shared as it finds it, so a stale set would belong to the old settings.
void refresh_filter(VoiceContext& c) {
  c.filter.shared =
      shared_filter_coefficients(c.filter.mode, c.filter.cutoff, c.filter.resonance, c.sample_rate);
}

Voice started(const SampleData& sample, std::uint8_t note = 60, float velocity = 1.0f,
              bool reverse = false, PlayMode mode = PlayMode::Chromatic, float start = 0.0f,
              float end = 1.0f, std::optional<float> glide = std::nullopt) {
  Voice v;
  // The counter is fixed at 1, and start_voice seeds the jitter generator from it, so voices
  // started here draw the same jitter sequence in each run. Without a glide source the pitch
  // begins at the note itself.
  start_voice(v, sample_source(sample),
              {.note = note,
               .velocity = velocity,
               .counter = 1,
               .start_fraction = start,
               .end_fraction = end,
               .mode = mode,
               .reverse = reverse,
               .glide_source = glide});
  return v;
}

// The voice chain written out plainly from its formulas, with the library's
// tanh, cos, fmod and round: the yardstick for the optimised chain.
struct Reference {
  // Turns a fractional position into one frame or a blend of two. In a ten-frame sample, 3.7
  // blends frames 3 and 4 with a fraction of 0.7, while 9.5 finds both indices at 9, so their
  // difference is zero and the last frame is returned as it is.
  static StereoFrame read(const SampleData& s, double p, bool interpolate) {
    const std::size_t frames = s.frame_count();
    if (frames == 0) return {};
    const double fl = std::floor(p);
    std::int64_t i = 0;
    // Casting a NaN or an out-of-range double to an integer is undefined, so these cases are
    // settled before the cast. The bound of 9.2e18 lies just inside the 64-bit limit of about
    // 9.22e18.
    if (std::isnan(fl)) {
      i = 0;
    } else if (fl >= 9.2e18) {
      i = std::numeric_limits<std::int64_t>::max();
    } else if (fl <= -9.2e18) {
      i = std::numeric_limits<std::int64_t>::min();
    } else {
      i = static_cast<std::int64_t>(fl);
    }
    const auto i0 = static_cast<std::size_t>(
        std::clamp<std::int64_t>(i, 0, static_cast<std::int64_t>(frames) - 1));
    if (!interpolate) return {s.left()[i0], s.right()[i0]};
    const std::size_t i1 = std::min(i0 + 1, frames - 1);
    // The fraction comes from the floor before clamping, so a position below zero still blends
    // frames 0 and 1. The subtraction is done in double and narrowed afterwards; narrowing the
    // position first would lose the fraction far into a long sample.
    const auto f = static_cast<float>(p - fl);
    return {s.left()[i0] + (s.left()[i1] - s.left()[i0]) * f,
            s.right()[i0] + (s.right()[i1] - s.right()[i0]) * f};
  }

  static float quantise(float x, float bits) {
    // Written as a negated comparison so that a NaN bit depth also returns the input unchanged.
    if (!(bits < 23.5f)) return x;
    // The scale is 2^(bits - 1): 12 bits give 2048 steps per unit, and a fractional 6.5 bits gives
    // about 45.25. Depths under 3 count as 3, which makes the scale 4 and the step a quarter.
    const float q = std::exp2(std::max(bits, 3.0f) - 1.0f);
    return std::round(x * q) / q;
  }

  // Advances the voice by one output sample in a fixed order: envelope, pitch, sample read,
  // converter, filter, gain. The voice is changed in place while the context is only read, so the
  // caller may alter settings between two calls.
  static StereoFrame render(Voice& v, const SampleData& s, const VoiceContext& c) {
    if (!v.active || s.frame_count() < 2) return {};
    const float sr = c.sample_rate;
    switch (v.envelope.stage) {
      case EnvelopeStage::Idle:
        v.active = false;
        return {};
      case EnvelopeStage::Attack:
        // The envelope moves before the frame is made, so the first sample already has some level.
        // At 44.1 kHz a 0.001 s attack adds 1/44.1 per sample: 44 steps reach about 0.998 and the
        // 45th is cut to 1 and starts the decay.
        v.envelope.level += 1.0f / (std::max(c.envelope.attack, 0.001f) * sr);
        if (v.envelope.level >= 1.0f) {
          v.envelope.level = 1.0f;
          v.envelope.stage = EnvelopeStage::Decay;
        }
        break;
      case EnvelopeStage::Decay:
        // The step is scaled by the distance to sustain, so the fall takes the decay time whatever
        // the sustain level. With sustain 0.5, 0.02 s and 48 kHz it drops 0.5/960 per sample.
        v.envelope.level -= (1.0f - c.envelope.sustain) / (std::max(c.envelope.decay, 0.005f) * sr);
        if (v.envelope.level <= c.envelope.sustain) {
          v.envelope.level = c.envelope.sustain;
          v.envelope.stage = EnvelopeStage::Sustain;
        }
        break;
      case EnvelopeStage::Sustain:
        v.envelope.level = c.envelope.sustain;
        break;
      case EnvelopeStage::Release:
      case EnvelopeStage::Choke:
        // The release step is measured from full level, so a voice at 0.5 fades in half the
        // release time. A choke ignores that setting and takes 3 ms from full level, which is 144
        // samples at 48 kHz; the lower bound of 1 keeps the step from exceeding the full level.
        v.envelope.level -= v.envelope.stage == EnvelopeStage::Release
                                ? 1.0f / (std::max(c.envelope.release, 0.005f) * sr)
                                : 1.0f / std::max(sr * 0.003f, 1.0f);
        // The voice ends here before pitch, position, converter or filter are touched, so those
        // keep the values of the previous sample. An implementation that still advanced them on
        // this sample would fail the state comparison.
        if (v.envelope.level <= 0.0001f) {
          v.envelope.level = 0.0f;
          v.envelope.stage = EnvelopeStage::Idle;
          v.active = false;
          return {};
        }
        break;
    }
    if (c.glide > 0.001f) {
      // Pitch covers a fixed share of the remaining distance on each sample, 1/2400 for a glide of
      // 0.05 s at 48 kHz. Capping the share at 1 keeps a very short glide from overshooting the
      // note.
      v.pitch += (static_cast<float>(v.note) - v.pitch) * std::min(1.0f / (c.glide * sr), 1.0f);
    } else {
      v.pitch = static_cast<float>(v.note);
    }
    // Note 60 plays the sample at its own pitch. The key counts in Chromatic mode alone, while
    // tune and bend are added in the other modes as well.
    const float semitones =
        (c.play_mode == PlayMode::Chromatic ? v.pitch - 60.0f : 0.0f) + c.tune + c.bend;
    const double S = s.sample_rate();
    // Source frames per output sample. With no transposition, a 32 kHz sample played at 48 kHz
    // moves two thirds of a frame each time.
    const double r = std::exp2(static_cast<double>(semitones) / 12.0) * (S / sr);

    // The profile's caps and choices come from the code; their effect is
    // checked in test_converter.cpp.
    const DacProfileConstants profile = dac_profile_constants(c.converter.dac);
    const float bits = std::min(c.converter.bits, profile.bit_cap);
    const float rate = std::min(c.converter.rate, profile.rate_cap);
    const float drive = profile.drive;
    const bool interpolate = profile.interpolate;
    const bool led = c.converter.led || profile.led_forced;

    StereoFrame x;
    if (c.stretch.on) {
      // Grain length in source frames, from a time held between 12 and 180 ms. The floor of 128
      // matters at low sample rates: 12 ms at 8 kHz would be 96 frames and becomes 128.
      const double g =
          std::max(s.sample_rate() * std::clamp(c.stretch.grain, 12.0f, 180.0f) * 0.001f, 128.0f);
      // Two read heads run half a grain apart, both counted from the stretch position. The second
      // one takes the random offset at half size and with the opposite sign, so the heads do not
      // shift together.
      const StereoFrame a =
          read(s, v.stretch.position + v.stretch.grain_phase + v.stretch.grain_offset, interpolate);
      const double phase_b = std::fmod(g * 0.5 + v.stretch.grain_phase, g);
      const StereoFrame b =
          read(s, v.stretch.position + phase_b - 0.5 * v.stretch.grain_offset, interpolate);
      const double w = std::cos(2.0 * std::numbers::pi * v.stretch.grain_phase / g);
      // A raised cosine weights the first head, 0 at phase 0 and 1 at half a grain; the second
      // head gets the rest, so the weights add up to 1. Each head is therefore at zero weight
      // where its own phase wraps.
      const auto h = static_cast<float>((1.0 - w) * 0.5);
      v.stretch.grain_phase += r;
      if (v.stretch.grain_phase >= g) {
        v.stretch.grain_phase -= g;
        v.stretch.grain_offset = 0.0;
        // A new offset is drawn only when a grain wraps. The generator maps to -1..1 and is scaled
        // by jitter and a quarter of the grain, so jitter 0.8 with a grain of 2000 frames gives at
        // most 400 frames either way. The shifts must keep this order to produce the same
        // sequence, and a state of zero would stay zero.
        if (c.stretch.jitter > 0.001f) {
          std::uint32_t u = v.stretch.rng;
          u ^= u << 13;
          u ^= u >> 17;
          u ^= u << 5;
          v.stretch.rng = u;
          v.stretch.grain_offset = c.stretch.jitter * (2.0 * (u / 4294967295.0) - 1.0) * g * 0.25;
        }
      }
      const float speed = std::clamp(c.stretch.speed, 0.1f, 4.0f);
      // Speed alone moves the stretch position; the pitch ratio moved the grain phase above. This
      // is what separates duration from pitch: a higher note takes no less time to cross the
      // region.
      v.stretch.position += (S / sr) * (c.playback.reverse ? -speed : speed);
      if (!c.playback.reverse && v.stretch.position >= v.playback.end) {
        // Ending here discards the frame already read and returns silence. Plain playback differs:
        // it clears active but still lets its last frame pass through the rest of the chain.
        if (!c.playback.loop) return v.active = false, StereoFrame{};
        v.stretch.position = v.playback.start;
      } else if (c.playback.reverse && v.stretch.position <= v.playback.start) {
        if (!c.playback.loop) return v.active = false, StereoFrame{};
        v.stretch.position = std::max(v.playback.end - 1.0, v.playback.start);
      }
      x = {a.left * h + b.left * (1.0f - h), a.right * h + b.right * (1.0f - h)};
    } else {
      x = read(s, v.playback.position, interpolate);
      if (c.playback.loop && c.playback.loop_xfade > 0.1f) {
        const double length = std::max(v.playback.end - v.playback.start, 1.0);
        // The fade length is given in milliseconds of source time and is limited to a quarter of
        // the region. Under 2 frames there is no fade, so a region shorter than 8 frames wraps
        // without one.
        const double fade = std::min(S * c.playback.loop_xfade * 0.001, length * 0.25);
        if (fade >= 2.0) {
          // A negative distance marks that the position is outside the fade zone, and the blend
          // below is then skipped.
          double d = -1.0;
          StereoFrame o;
          if (!c.playback.reverse && v.playback.position >= v.playback.end - fade) {
            d = v.playback.position - (v.playback.end - fade);
            o = read(s, v.playback.start + d, interpolate);
          } else if (c.playback.reverse && v.playback.position <= v.playback.start + fade) {
            d = (v.playback.start + fade) - v.playback.position;
            // Reverse playback mirrors the forward case: near the start of the region it blends in
            // frames counted down from the last one, which is where the wrap will land.
            o = read(s, (v.playback.end - 1.0) - d, interpolate);
          }
          if (d >= 0.0) {
            const auto f = static_cast<float>(std::clamp(d / fade, 0.0, 1.0));
            x = {x.left * (1.0f - f) + o.left * f, x.right * (1.0f - f) + o.right * f};
          }
        }
      }
      if (!c.playback.reverse) {
        v.playback.position += r;
        // The position is set to the start itself and the excess of the step is dropped. This test
        // follows the read, so the frame from the old position is still heard even when the voice
        // ends here.
        if (v.playback.position >= v.playback.end) {
          if (c.playback.loop)
            v.playback.position = v.playback.start;
          else
            v.active = false;
        }
      } else {
        v.playback.position -= r;
        if (v.playback.position <= v.playback.start) {
          if (c.playback.loop)
            v.playback.position = std::max(v.playback.end - 1.0, v.playback.start);
          else
            v.active = false;
        }
      }
    }

    // The Clean profile at 44000 or more takes a new frame for each output sample and leaves the
    // hold phase alone. Any other setting goes through the sample-and-hold below.
    const bool no_hold = c.converter.dac == DacProfile::Clean && rate >= 44000.0f;
    bool take = true;
    if (!no_hold) {
      // The phase gathers rate divided by output rate, and a new frame is taken when it reaches 1.
      // A fresh voice starts at 1, so with a ratio of 0.5425 it goes to 1.5425 and takes, then
      // 1.085 and takes, then 0.6275 and repeats the held frame. Source playback moves on
      // regardless.
      v.converter.hold_phase += std::clamp(std::clamp(rate, 2000.0f, sr) / sr, 0.01f, 1.0f);
      take = v.converter.hold_phase >= 1.0f;
      if (take) v.converter.hold_phase -= 1.0f;
    }
    if (take)
      v.converter.held[0] = quantise(x.left, bits), v.converter.held[1] = quantise(x.right, bits);
    float y[2] = {v.converter.held[0], v.converter.held[1]};
    for (int ch = 0; ch < 2; ++ch) {
      // Dividing by tanh(drive) keeps an input of 1 at 1, so drive bends the curve without
      // changing the full-scale level. The shaping works on the held value, so it comes after the
      // quantiser.
      if (drive > 1.01f) y[ch] = std::tanh(drive * y[ch]) / std::tanh(drive);
      if (led) {
        v.converter.led[ch] += (y[ch] - v.converter.led[ch]) * c.converter.led_coefficient;
        // A decaying tail is cut to exact zero well above the range where floats become subnormal.
        // The filter states below get the same treatment.
        if (std::fabs(v.converter.led[ch]) < 1e-24f) v.converter.led[ch] = 0.0f;
        y[ch] = v.converter.led[ch];
      }
    }

    // A copy, because velocity may replace the coefficients for this voice while the shared set in
    // the context stays as it is for the others.
    FilterCoefficients k = c.filter.shared;
    if (c.filter.vel_to_filter > 0.01f) {
      // An amount of 0.5 and a velocity of 0.3 give a factor of 1 - 0.5 * 0.7 = 0.65, so a cutoff
      // of 20000 becomes 13000. At full velocity the cutoff is unchanged.
      const float cv = std::clamp(
          (1.0f - c.filter.vel_to_filter * (1.0f - v.velocity)) * c.filter.cutoff, 40.0f, 20000.0f);
      // A low-pass this far open is bypassed, and the filter states are then left untouched.
      // Band-pass and high-pass have no such shortcut.
      if (c.filter.mode == FilterMode::LP && cv >= 19500.0f) {
        k.filter_on = false;
      } else {
        // Holding the cutoff to 0.45 of the sample rate keeps the tangent's argument below pi/2,
        // where it would run off to infinity. At an 8 kHz output rate the limit is 3600 Hz.
        const float g =
            std::tan(std::min(0.45f * sr, std::max(cv, 40.0f)) * std::numbers::pi_v<float> / sr);
        k.k = std::max(2.0f - 1.9f * std::clamp(c.filter.resonance, 0.0f, 0.95f), 0.1f);
        k.a1 = 1.0f / (1.0f + g * (g + k.k));
        k.a2 = g * k.a1;
        k.a3 = g * k.a2;
        k.filter_on = true;
      }
    }
    if (k.filter_on) {
      for (int ch = 0; ch < 2; ++ch) {
        float& s1 = v.filter.s1[ch];
        float& s2 = v.filter.s2[ch];
        // Both outputs are worked out from the old states before either state is written; updating
        // s1 first would feed the new value into the low-pass. The high-pass is what remains of
        // the input after the damped band-pass and the low-pass are taken away.
        const float t = y[ch] - s2;
        const float bp = k.a1 * s1 + k.a2 * t;
        const float lp = s2 + k.a2 * s1 + k.a3 * t;
        s1 = 2.0f * bp - s1;
        s2 = 2.0f * lp - s2;
        if (std::fabs(s1) < 1e-24f) s1 = 0.0f;
        if (std::fabs(s2) < 1e-24f) s2 = 0.0f;
        y[ch] = c.filter.mode == FilterMode::LP   ? lp
                : c.filter.mode == FilterMode::BP ? bp
                                                  : y[ch] - k.k * bp - lp;
      }
    }
    // Envelope and velocity are applied last, so a quiet note meets the same quantiser steps and
    // the same drive as a loud one.
    const float gain = v.envelope.level * v.velocity;
    return {y[0] * gain, y[1] * gain};
  }
};

// The voice record, field by field (the record has padding).
void expect_same_voice(const Voice& a, const Voice& b, const std::string& where) {
  // Comparing raw bits tells 0 from -0 and lets equal NaN patterns match, which a float comparison
  // would not. The target starts at zero so the bytes a 4-byte float leaves unwritten are the same
  // on both sides.
  const auto bits = [](auto x) {
    std::uint64_t u = 0;
    std::memcpy(&u, &x, sizeof x);
    return u;
  };
  EXPECT_EQ(a.started, b.started) << where;
  EXPECT_EQ(bits(a.playback.position), bits(b.playback.position)) << where;
  EXPECT_EQ(bits(a.stretch.grain_phase), bits(b.stretch.grain_phase)) << where;
  EXPECT_EQ(bits(a.stretch.position), bits(b.stretch.position)) << where;
  EXPECT_EQ(bits(a.stretch.grain_offset), bits(b.stretch.grain_offset)) << where;
  for (int ch = 0; ch < 2; ++ch) {
    EXPECT_EQ(bits(a.filter.s1[ch]), bits(b.filter.s1[ch])) << where;
    EXPECT_EQ(bits(a.filter.s2[ch]), bits(b.filter.s2[ch])) << where;
    EXPECT_EQ(bits(a.converter.held[ch]), bits(b.converter.held[ch])) << where;
    EXPECT_EQ(bits(a.converter.led[ch]), bits(b.converter.led[ch])) << where;
  }
  EXPECT_EQ(bits(a.pitch), bits(b.pitch)) << where;
  EXPECT_EQ(a.stretch.rng, b.stretch.rng) << where;
  EXPECT_EQ(bits(a.envelope.level), bits(b.envelope.level)) << where;
  EXPECT_EQ(bits(a.converter.hold_phase), bits(b.converter.hold_phase)) << where;
  EXPECT_EQ(a.envelope.stage, b.envelope.stage) << where;
  EXPECT_EQ(a.active, b.active) << where;
}

// ---------------------------------------------------------------- start_voice

TEST(StartVoice, SetsUpTheVoiceOverItsRegion) {
  // The voice is dirtied first, as if it had played before, to tell the state that start_voice
  // clears from the state it keeps. The counter has a bit above the low 32 to show that the start
  // order keeps its full width while the random seed does not.
  const SampleData sample = index_sample(10000);
  Voice v;
  v.converter.held[0] = 0.25f;  // not cleared: the first sample overwrites it
  v.filter.s2[1] = 3.0f;
  v.converter.led[0] = 2.0f;
  start_voice(v, sample_source(sample),
              {.note = 64,
               .velocity = 2.0f,
               .counter = 0x1'0000'0007u,
               .start_fraction = 0.25f,
               .end_fraction = 0.75f,
               .glide_source = 57.0f});
  EXPECT_TRUE(v.active);
  EXPECT_EQ(v.envelope.stage, EnvelopeStage::Attack);
  EXPECT_EQ(v.note, 64);
  EXPECT_EQ(v.pitch, 57.0f) << "the glide source";
  EXPECT_EQ(v.velocity, 1.0f);
  EXPECT_EQ(v.started, 0x1'0000'0007u);
  EXPECT_EQ(v.playback.start, 2500.0);
  EXPECT_EQ(v.playback.end, 7500.0);
  EXPECT_EQ(v.playback.position, 2500.0);
  EXPECT_EQ(v.stretch.position, 2500.0);
  EXPECT_EQ(v.envelope.level, 0.0f);
  // Starting with a full hold phase makes the converter take a fresh frame on the first sample, so
  // the held value left from earlier is not heard.
  EXPECT_EQ(v.converter.hold_phase, 1.0f);
  EXPECT_EQ(v.converter.held[0], 0.25f);
  EXPECT_EQ(v.converter.led[0], 0.0f);
  EXPECT_EQ(v.filter.s2[1], 0.0f);
  // Low 32 bits of the counter: 7 * 1664525 + 1013904223, then the low bit set.
  EXPECT_EQ(v.stretch.rng, (7u * 1664525u + 1013904223u) | 1u);
  // Velocity is held between 0.05 and 1: the 2.0 above came out as 1, and zero is raised to the
  // floor.
  EXPECT_EQ(started(sample, 60, 0.0f).velocity, 0.05f);
  EXPECT_EQ(started(sample, 72).pitch, 72.0f);
}

TEST(StartVoice, SamplesOfFewerThanTwoFramesLeaveTheVoiceAlone) {
  for (const std::size_t frames : {0u, 1u}) {
    const SampleData sample = index_sample(frames);
    Voice v;
    start_voice(v, sample_source(sample), {.note = 60, .counter = 5});
    // These fields still hold what a new Voice has, which shows that start_voice turns back before
    // it writes any of them.
    EXPECT_FALSE(v.active);
    EXPECT_EQ(v.started, 0u);
    EXPECT_EQ(v.stretch.rng, 0x12345678u);
  }
}

struct RegionCase {
  const char* name;
  std::size_t frames;
  float start;
  float end;
  bool reverse;
  // Expected positions in frames. Cases that start from 0.9, 0.99 or 0.51 widen the float to
  // double before multiplying, as the plain double literal differs by more than EXPECT_DOUBLE_EQ
  // allows.
  double expected_start;
  double expected_end;
  double expected_position;
};

void PrintTo(const RegionCase& c, std::ostream* os) {
  *os << c.name << ": " << c.frames << " frames, " << c.start << ".." << c.end
      << (c.reverse ? ", reverse" : "");
}

class StartVoiceRegion : public testing::TestWithParam<RegionCase> {};

TEST_P(StartVoiceRegion, ClampsAndWidensTheRegion) {
  const RegionCase& c = GetParam();
  const Voice v =
      started(index_sample(c.frames), 60, 1.0f, c.reverse, PlayMode::Chromatic, c.start, c.end);
  EXPECT_DOUBLE_EQ(v.playback.start, c.expected_start);
  EXPECT_DOUBLE_EQ(v.playback.end, c.expected_end);
  EXPECT_DOUBLE_EQ(v.playback.position, c.expected_position);
}

// The last argument turns each case name into a test name, so names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartVoiceRegion,
    testing::Values(
        // The 64-frame minimum is cut back to a short sample's length.
        RegionCase{"TenFrames", 10, 0.0f, 1.0f, false, 0.0, 10.0, 0.0},
        RegionCase{"TenFramesReverse", 10, 0.0f, 1.0f, true, 0.0, 10.0, 9.0},
        // end = max(0.505, 0.5 + 0.01) = 0.51 of the sample, then at least start + 64.
        RegionCase{"NarrowRegionWidened", 100000, 0.5f, 0.505f, false, 50000.0,
                   static_cast<double>(0.5f + 0.01f) * 100000.0, 50000.0},
        RegionCase{"NarrowRegionMinimum", 1000, 0.5f, 0.505f, false, 500.0, 564.0, 500.0},
        // Start above end: the end follows the start.
        RegionCase{"StartAboveEnd", 1000, 0.9f, 0.2f, true, static_cast<double>(0.9f) * 1000.0,
                   static_cast<double>(0.9f) * 1000.0 + 64.0,
                   static_cast<double>(0.9f) * 1000.0 + 63.0},
        RegionCase{"StartClampedTo99Percent", 100000, 1.5f, 1.0f, false,
                   static_cast<double>(0.99f) * 100000.0, 100000.0,
                   static_cast<double>(0.99f) * 100000.0},
        // Reverse starts one frame before the end, but never before the start.
        RegionCase{"ReverseStartsAtEndMinusOne", 2000, 0.0f, 0.5f, true, 0.0, 1000.0, 999.0}),
    [](const testing::TestParamInfo<RegionCase>& param_info) { return param_info.param.name; });

TEST(StartVoice, SliceModeMapsNotesFrom48WrappingAroundTheSlices) {
  // Four slices, with the last one running to the end of the sample. Note 51 picks the fourth and
  // 52 wraps to the first. Note 30 lies below 48 and gets the first slice; plain wrapping of -18
  // over four slices would have given the third.
  const SampleData sample = index_sample(10000).with_slices({0.0f, 0.25f, 0.5f, 0.8f});
  struct Case {
    std::uint8_t note;
    double start;
    double end;
  };
  for (const Case c :
       {Case{48, 0.0, 2500.0}, Case{51, static_cast<double>(0.8f) * 10000.0, 10000.0},
        Case{52, 0.0, 2500.0}, Case{30, 0.0, 2500.0}, Case{49, 2500.0, 5000.0}}) {
    // The start and end of 0.6 and 0.7 are decoys: a voice with slices has to ignore them.
    const Voice v = started(sample, c.note, 1.0f, false, PlayMode::Slice, 0.6f, 0.7f);
    EXPECT_DOUBLE_EQ(v.playback.start, c.start) << int(c.note);
    EXPECT_DOUBLE_EQ(v.playback.end, c.end) << int(c.note);
  }
  // Without slices, Slice mode takes the start and end parameters.
  const Voice plain =
      started(index_sample(10000).with_slices({}), 50, 1.0f, false, PlayMode::Slice, 0.25f, 0.75f);
  EXPECT_DOUBLE_EQ(plain.playback.start, 2500.0);
  EXPECT_DOUBLE_EQ(plain.playback.end, 7500.0);
}

// ----------------------------------------------------- release, choke, silence

// What the engine's verbs do to a voice in each state: a fade starts only on a
// voice that still sounds, and a note-off turns a choke fade into a release.
TEST(VoiceVerbs, FadeOnlyASoundingVoice) {
  struct Case {
    const char* verb;
    void (Voice::*apply)();
    bool active;
    EnvelopeStage before;
    EnvelopeStage after;
    bool active_after;
  };
  using S = EnvelopeStage;
  // Each row sets active and stage by hand, so combinations that normal playing may not reach are
  // covered too. Silence clears active and leaves the stage as it was, so the stage alone does not
  // tell whether a voice sounds.
  const Case cases[] = {
      {"release", &Voice::release, true, S::Sustain, S::Release, true},
      {"release", &Voice::release, true, S::Choke, S::Release, true},
      {"release", &Voice::release, true, S::Idle, S::Idle, true},
      {"release", &Voice::release, false, S::Attack, S::Attack, false},
      {"choke", &Voice::choke, true, S::Release, S::Choke, true},
      {"choke", &Voice::choke, true, S::Decay, S::Choke, true},
      {"choke", &Voice::choke, false, S::Sustain, S::Sustain, false},
      {"silence", &Voice::silence, true, S::Attack, S::Attack, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.verb) + " from stage " + std::to_string(int(c.before)) +
                 (c.active ? ", active" : ", inactive"));
    Voice v = started(index_sample(1000));
    v.active = c.active;
    v.envelope = {0.5f, c.before};
    (v.*c.apply)();
    EXPECT_EQ(v.envelope.stage, c.after);
    EXPECT_EQ(v.active, c.active_after);
    EXPECT_EQ(v.envelope.level, 0.5f) << "a fade starts from where the level is";
  }
}

// Each configuration of the chain has an index of its own in the chain table.
TEST(ChainKey, EveryConfigurationRoundTripsThroughItsIndex) {
  // Two times two times two times four choices make 32 keys. If each index is below kCount and the
  // set ends up with kCount members, no two keys share an index and no slot in the table is left
  // without a key.
  std::set<std::size_t> indices;
  for (const bool stretch : {false, true}) {
    for (const bool interpolate : {false, true}) {
      for (const ConverterKind converter : {ConverterKind::Direct, ConverterKind::General}) {
        for (const FilterKind filter :
             {FilterKind::Off, FilterKind::LowPass, FilterKind::BandPass, FilterKind::HighPass}) {
          const ChainKey key{stretch, interpolate, converter, filter};
          ASSERT_LT(key.index(), ChainKey::kCount);
          EXPECT_EQ(ChainKey::from_index(key.index()), key) << key.index();
          indices.insert(key.index());
        }
      }
    }
  }
  EXPECT_EQ(indices.size(), ChainKey::kCount);
}

// ----------------------------------------------------------------- read_frame

TEST(ReadFrame, FloorWithoutInterpolationLinearWithIt) {
  const SampleData sample = index_sample(10);
  struct Case {
    double position;
    bool interpolate;
    float left;
  };
  // The right channel must give the negative in each case. At -0.5 the floor is -1, leaving a
  // fraction of 0.5 between the clamped frame 0 and frame 1, hence 0.5. Positions of 1e30 either
  // way check that the index is clamped without an overflowing cast.
  for (const Case c :
       {Case{3.7, false, 3.0f}, Case{3.7, true, 3.7f}, Case{0.0, true, 0.0f}, Case{8.5, true, 8.5f},
        Case{9.5, true, 9.0f}, Case{-3.0, false, 0.0f}, Case{-0.5, true, 0.5f},
        Case{1e30, true, 9.0f}, Case{-1e30, false, 0.0f}, Case{std::nan(""), false, 0.0f}}) {
    const StereoFrame f = read_frame(sample_source(sample), c.position, c.interpolate);
    EXPECT_FLOAT_EQ(f.left, c.left) << c.position << " " << c.interpolate;
    EXPECT_FLOAT_EQ(f.right, -c.left) << c.position << " " << c.interpolate;
  }
  // A NaN position reads frame 0, and interpolating by a NaN fraction gives NaN.
  EXPECT_TRUE(std::isnan(read_frame(sample_source(sample), std::nan(""), true).left));
  // The fraction is taken in single precision after a double subtraction.
  const StereoFrame far = read_frame(sample_source(index_sample(3)), 1.0 + 1e-9, true);
  EXPECT_EQ(far.left, 1.0f + static_cast<float>(1e-9));
  EXPECT_EQ(read_frame(sample_source(index_sample(0)), 0.0, true).left, 0.0f);
}

// ---------------------------------------------------------- plain playback

// The frames a voice plays, one render_voice per sample, until it stops.
std::vector<StereoFrame> play(Voice& v, const SampleData& s, const VoiceContext& c,
                              std::size_t limit) {
  // The limit bounds a looping voice, which does not stop by itself. The result is shorter than
  // the limit when the voice ends first.
  std::vector<StereoFrame> out;
  while (v.active && out.size() < limit) out.push_back(render_voice(v, sample_source(s), c));
  return out;
}

TEST(PlainPlayback, ReverseWithoutLoopStartsAtTheEndAndStopsPastTheStart) {
  const SampleData sample = index_sample(1000);
  VoiceContext c = transparent_context(44100.0f);
  c.envelope.attack = 0.001f;
  c.envelope.sustain = 1.0f;
  // Reverse is given twice: start_voice uses it to place the first position, and the context uses
  // it to choose the direction of travel. Here both must agree, or the voice would run out of its
  // region at once.
  c.playback.reverse = true;
  Voice v = started(sample, 60, 1.0f, true, PlayMode::Chromatic, 0.5f, 0.625f);
  ASSERT_EQ(v.playback.position, 624.0);
  std::vector<double> positions;
  while (v.active) {
    // Noted before the call, because rendering reads at this position and then moves on.
    positions.push_back(v.playback.position);
    render_voice(v, sample_source(sample), c);
  }
  // 624 down to 501; at 500 the position has reached the start and the voice ends.
  EXPECT_EQ(positions.front(), 624.0);
  EXPECT_EQ(positions.back(), 501.0);
  EXPECT_EQ(positions.size(), 124u);
  EXPECT_EQ(v.playback.position, 500.0);
}

TEST(PlainPlayback, StepLargerThanTheRegionWrapsToTheStartExactly) {
  const SampleData sample = index_sample(1000);
  VoiceContext c = context_at(44100.0f);
  c.playback.loop = true;
  c.playback.loop_xfade = 0.0f;
  Voice v = started(sample, 127, 1.0f, false, PlayMode::Chromatic, 0.1f, 0.165f);
  // A region of 65 frames is just above the 64-frame minimum, so start_voice does not widen it and
  // a single step still jumps right across it.
  ASSERT_NEAR(v.playback.end - v.playback.start, 65.0, 1e-4);
  c.tune = 24.0f;  // 91 semitones up: about 192 frames per sample
  render_voice(v, sample_source(sample), c);
  EXPECT_EQ(v.playback.position, v.playback.start) << "no overshoot is carried";
  render_voice(v, sample_source(sample), c);
  EXPECT_EQ(v.playback.position, v.playback.start);
}

TEST(PlainPlayback, ForwardLoopCrossfadesTheTailIntoTheHead) {
  // 5 ms at 44.1 kHz is 220.5 frames; the region is long enough for all of it.
  const SampleData sample = index_sample(4000);
  VoiceContext c = transparent_context(44100.0f);
  c.envelope.attack = 0.001f;
  c.envelope.sustain = 1.0f;
  c.playback.loop = true;
  Voice v = started(sample, 60, 1.0f, false, PlayMode::Chromatic, 0.0f, 0.25f);  // 0..1000
  std::vector<StereoFrame> out = play(v, sample, c, 1200);
  ASSERT_EQ(out.size(), 1200u);
  // Up to 1000 - 220.5 the frame is the position itself (times the attack
  // ramp for the first 44 samples).
  EXPECT_FLOAT_EQ(out[500].left, 500.0f);
  EXPECT_FLOAT_EQ(out[779].left, 779.0f);
  // From 779.5 on, d = position - 779.5 fades toward frame d after the start.
  for (const std::size_t p : {780u, 850u, 999u}) {
    const double d = static_cast<double>(p) - 779.5;
    const auto f = static_cast<float>(d / 220.5);
    // At frame 850, d is 70.5 and f about 0.32, so the result is close to 600.8. The half frame in
    // d comes back as a value because the read interpolates between frames 70 and 71.
    EXPECT_FLOAT_EQ(out[p].left, static_cast<float>(p) * (1.0f - f) + static_cast<float>(d) * f)
        << p;
  }
  EXPECT_FLOAT_EQ(out[1000].left, 0.0f) << "back at the start";
  // A short region fades over a quarter of its length.
  Voice shortv = started(sample, 60, 1.0f, false, PlayMode::Chromatic, 0.0f, 0.05f);  // 200 frames
  std::vector<StereoFrame> short_out = play(shortv, sample, c, 200);
  // The limit is 200 / 4 = 50 frames, so the fade starts at 150. There d is 0 and the frame is
  // still the plain one; at 175 the fade is halfway and blends with frame 25.
  EXPECT_FLOAT_EQ(short_out[150].left, 150.0f);
  EXPECT_FLOAT_EQ(short_out[175].left, 175.0f * 0.5f + 25.0f * 0.5f);
}

TEST(PlainPlayback, OneShotAndSliceIgnoreTheKeyForPitch) {
  const SampleData sample = index_sample(100000).with_slices({0.0f, 0.5f});
  for (const PlayMode mode : {PlayMode::OneShot, PlayMode::Slice, PlayMode::Chromatic}) {
    VoiceContext c = context_at(44100.0f);
    c.play_mode = mode;
    c.tune = 12.0f;
    c.bend = -2.0f;
    Voice v = started(sample, 67, 1.0f, false, mode, 0.0f, 1.0f);
    const double before = v.playback.position;
    render_voice(v, sample_source(sample), c);
    const double key = mode == PlayMode::Chromatic ? 7.0 : 0.0;
    // The sample and output rates match, so one render moves the position by the pitch ratio
    // alone: 17 semitones in Chromatic mode, about 2.67 frames, and 10 semitones otherwise, about
    // 1.78. Slice mode starts elsewhere in the sample, which is why the difference is tested.
    EXPECT_NEAR(v.playback.position - before, std::exp2((key + 10.0) / 12.0), 1e-9) << int(mode);
  }
}

TEST(RenderVoice, FollowsTheChainOrderForEachSample) {
  const SampleData sample = tone_sample(6000, 32000.0f);
  VoiceContext c = context_at(48000.0f);
  c.envelope.attack = 0.01f;
  c.envelope.decay = 0.02f;
  c.envelope.sustain = 0.5f;
  c.glide = 0.05f;
  c.filter.cutoff = 3000.0f;
  c.filter.resonance = 0.6f;
  refresh_filter(c);
  Voice v = started(sample, 65, 0.8f, false, PlayMode::Chromatic, 0.0f, 1.0f, 55.0f);
  // Copied after the start, so both voices begin with the same state, random seed included.
  Voice r = v;
  for (int i = 0; i < 2000; ++i) {
    const StereoFrame a = render_voice(v, sample_source(sample), c);
    const StereoFrame b = Reference::render(r, sample, c);
    ASSERT_NEAR(a.left, b.left, 2e-6f) << i;
    ASSERT_NEAR(a.right, b.right, 2e-6f) << i;
  }
  // The audio may differ by rounding, but position and pitch must agree exactly: a small error
  // there would add up from sample to sample.
  EXPECT_EQ(v.playback.position, r.playback.position);
  EXPECT_EQ(v.pitch, r.pitch);
  EXPECT_EQ(render_voice(v, sample_source(index_sample(1)), c).left, 0.0f)
      << "a one-frame sample is silent";
  v.active = false;
  EXPECT_EQ(render_voice(v, sample_source(sample), c).left, 0.0f);
}

// --------------------------------------- the chain against its plain formulas

struct ChainCase {
  const char* name;
  // Applied on top of the default test context, so a case states just what it changes.
  std::function<void(VoiceContext&)> set;
  std::uint8_t note = 60;
  float velocity = 0.7f;
  std::size_t frames = 3000;
  // A note-off (Release) or a choking note-on (Choke) at this sample, if any.
  std::size_t stop_at = 0;
  EnvelopeStage stop_stage = EnvelopeStage::Release;
  float start = 0.0f;
  float end = 1.0f;
  bool loud = false;  // a source beyond full scale
};

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

// Changes nothing: the context's own defaults are what this case plays.
void amiga(VoiceContext&) {}
void sp1200(VoiceContext& c) {
  c.converter.dac = DacProfile::Sp1200, c.converter.bits = 12.0f, c.converter.rate = 26040.0f;
}
void mpc60(VoiceContext& c) {
  c.converter.dac = DacProfile::Mpc60, c.converter.bits = 16.0f, c.converter.rate = 40000.0f;
}
// At these settings the depth is past the quantiser's limit and the rate past the hold's, unless
// the profile's caps are lower. Cases that want either stage under this profile lower the values
// again afterwards.
void clean(VoiceContext& c) {
  c.converter.dac = DacProfile::Clean, c.converter.bits = 24.0f, c.converter.rate = 44100.0f,
  c.converter.led = false;
}

// A case whose name contains End promises that its voice stops within its frames, and a test below
// holds it to that, so choose names with care. A case with a stop event makes the same promise.
// Helpers such as mpc60 must come first in a setter, since they overwrite converter fields.
std::vector<ChainCase> chain_cases() {
  return {
      {"Amiga", amiga},
      {"AmigaFractionalBits", [](VoiceContext& c) { c.converter.bits = 6.5f; }},
      {"Sp1200Looped", [](VoiceContext& c) { sp1200(c), c.playback.loop = true; }, 72, 0.7f, 4000,
       0, EnvelopeStage::Release, 0.2f, 0.3f},
      {"Mpc60LedReverseLoop",
       [](VoiceContext& c) {
         // The region from 0.1 to 0.15 of 20000 frames is 1000 frames long, so 4000 samples at a
         // little under one frame each wrap several times and cross the reverse fade each time.
         mpc60(c), c.converter.led = true, c.playback.reverse = true, c.playback.loop = true;
       },
       60, 0.7f, 4000, 0, EnvelopeStage::Release, 0.1f, 0.15f},
      {"Clean", clean},
      {"Clean12BitsHold",
       [](VoiceContext& c) { clean(c), c.converter.bits = 12.0f, c.converter.rate = 30000.0f; }},
      {"Clean10BitsLoud",
       [](VoiceContext& c) { clean(c), c.converter.bits = 10.0f, c.converter.rate = 30000.0f; }, 60,
       0.7f, 3000, 0, EnvelopeStage::Release, 0.0f, 1.0f, true},
      {"Sp1200Loud", sp1200, 60, 0.7f, 3000, 0, EnvelopeStage::Release, 0.0f, 1.0f, true},
      {"StretchJitter",
       [](VoiceContext& c) { mpc60(c), c.stretch.on = true, c.stretch.jitter = 0.8f; }},
      {"StretchReverseLoop",
       [](VoiceContext& c) {
         // Speed 2 moves the stretch position by 2 * 44100 / 48000 = 1.8375 frames per sample
         // whatever the note, so the 1000-frame region wraps about seven times in 4000 samples.
         c.stretch.on = true, c.playback.reverse = true, c.playback.loop = true,
         c.stretch.speed = 2.0f;
       },
       67, 0.7f, 4000, 0, EnvelopeStage::Release, 0.3f, 0.35f},
      {"StretchEndsAtRegionEnd",
       [](VoiceContext& c) { clean(c), c.stretch.on = true, c.stretch.speed = 4.0f; }, 60, 0.7f,
       4000, 0, EnvelopeStage::Release, 0.9f, 1.0f},
      {"LowPassShared",
       [](VoiceContext& c) { c.filter.cutoff = 3000.0f, c.filter.resonance = 0.5f; }},
      {"BandPass",
       [](VoiceContext& c) {
         c.filter.mode = FilterMode::BP, c.filter.cutoff = 900.0f, c.filter.resonance = 0.8f;
       }},
      {"HighPass",
       [](VoiceContext& c) {
         clean(c), c.filter.mode = FilterMode::HP, c.filter.cutoff = 20000.0f;
       }},
      {"LowPassVelocity",
       [](VoiceContext& c) { c.filter.cutoff = 20000.0f, c.filter.vel_to_filter = 0.5f; }, 60,
       0.3f},
      {"BandPassVelocity",
       [](VoiceContext& c) {
         // With the default velocity of 0.7 and the full amount, the cutoff of 2000 becomes 1400,
         // so this voice filters with coefficients of its own instead of the shared set.
         mpc60(c), c.filter.mode = FilterMode::BP, c.filter.cutoff = 2000.0f,
                   c.filter.resonance = 0.7f, c.filter.vel_to_filter = 1.0f, c.stretch.on = true,
                   c.stretch.jitter = 0.5f, c.playback.loop = true;
       }},
      {"GlideOneShot", [](VoiceContext& c) { c.glide = 0.02f, c.play_mode = PlayMode::OneShot; }},
      {"ReleaseEndsTheVoice", [](VoiceContext& c) { c.envelope.release = 0.01f; }, 60, 0.7f, 3000,
       1000},
      {"ChokeEndsTheVoice", clean, 60, 0.7f, 3000, 700, EnvelopeStage::Choke},
      {"EndOfSample", clean, 84, 0.7f, 3000, 0, EnvelopeStage::Release, 0.8f, 1.0f},
  };
}

const SampleData& chain_sample(bool loud) {
  // Built once on first use and kept until the program ends, so the returned reference stays valid
  // and the cases share the same data. The second sample peaks at 1.4 and 1.3 to push quantiser
  // and drive past full scale.
  static const SampleData normal = tone_sample(20000);
  static const SampleData hot = make_sample(
      20000, 44100.0f, [](std::size_t i) { return 1.4f * std::sin(0.02f * static_cast<float>(i)); },
      [](std::size_t i) { return -1.3f * std::cos(0.03f * static_cast<float>(i)); });
  return loud ? hot : normal;
}

class Chain : public testing::TestWithParam<ChainCase> {
 protected:
  const SampleData& sample() const { return chain_sample(GetParam().loud); }
};

// A slow tune ramp, as from the smoother, with a held stretch in the middle.
float tune_at(std::size_t i) { return i < 1000 ? -0.5f + 0.001f * static_cast<float>(i) : 0.5f; }

VoiceContext chain_context(const ChainCase& k) {
  VoiceContext c = context_at(48000.0f);
  // Set before the case's own changes so a case can still override it. The filter is refreshed
  // last because the case may have changed its mode, cutoff or resonance.
  c.envelope.attack = 0.003f;
  k.set(c);
  refresh_filter(c);
  return c;
}

TEST_P(Chain, MatchesThePlainFormulas) {
  const ChainCase& k = GetParam();
  VoiceContext c = chain_context(k);
  Voice v = started(sample(), k.note, k.velocity, c.playback.reverse, c.play_mode, k.start, k.end);
  Voice r = v;
  for (std::size_t i = 0; i < k.frames; ++i) {
    // The stage changes on both voices before sample i is rendered, so that sample is the first
    // one with the new fade.
    if (k.stop_at != 0 && i == k.stop_at) v.envelope.stage = r.envelope.stage = k.stop_stage;
    c.tune = tune_at(i);
    const StereoFrame a = render_voice(v, sample_source(sample()), c);
    const StereoFrame b = Reference::render(r, sample(), c);
    ASSERT_NEAR(a.left, b.left, 1e-5f) << i;
    ASSERT_NEAR(a.right, b.right, 1e-5f) << i;
    // Checked on each sample, so a voice that ends one sample early or late fails there, even if
    // the audio near the end is too quiet to tell.
    ASSERT_EQ(v.active, r.active) << i;
  }
  EXPECT_EQ(v.envelope.stage, r.envelope.stage);
  EXPECT_EQ(v.playback.position, r.playback.position);
  EXPECT_EQ(v.stretch.position, r.stretch.position);
  EXPECT_EQ(v.stretch.grain_phase, r.stretch.grain_phase);
  EXPECT_EQ(v.stretch.grain_offset, r.stretch.grain_offset);
  EXPECT_EQ(v.converter.hold_phase, r.converter.hold_phase);
}

// render_voice_run over runs of varying length gives bit for bit what one
// render_voice per sample gives, added into the buffers.
TEST_P(Chain, RunsAreBitIdenticalToSingleSamples) {
  const ChainCase& k = GetParam();
  VoiceContext c = chain_context(k);
  Voice single =
      started(sample(), k.note, k.velocity, c.playback.reverse, c.play_mode, k.start, k.end);
  Voice run = single;
  std::vector<float> tune(k.frames);
  for (std::size_t i = 0; i < k.frames; ++i) tune[i] = tune_at(i);

  // Other voices' output already in the buffers; the run adds to it.
  std::vector<float> left(k.frames), right(k.frames);
  for (std::size_t i = 0; i < k.frames; ++i) {
    left[i] = 0.001f * static_cast<float>(i % 7);
    right[i] = -0.002f * static_cast<float>(i % 5);
  }
  std::vector<float> expected_left = left, expected_right = right;
  for (std::size_t i = 0; i < k.frames; ++i) {
    // Both loops write the stage on a live voice alone, because expect_same_voice compares the
    // stage of an ended voice as well.
    if (k.stop_at != 0 && i == k.stop_at && single.active) single.envelope.stage = k.stop_stage;
    c.tune = tune[i];
    const StereoFrame f = render_voice(single, sample_source(sample()), c);
    expected_left[i] += f.left;
    expected_right[i] += f.right;
  }

  // The lengths add up to 496 and repeat, so run borders fall at changing points of the hold, the
  // grain and the loop. State that a run failed to carry over into the next would show as a
  // difference after such a border.
  const std::size_t lengths[] = {1, 32, 7, 32, 100, 3, 32, 256, 31, 2};
  std::size_t i = 0;
  for (std::size_t n = 0; i < k.frames; ++n) {
    std::size_t length = std::min(lengths[n % std::size(lengths)], k.frames - i);
    // With an event at 1000, two rounds of lengths reach 992, the single sample leads to 993, and
    // the next run of 32 is cut to 7. The following run then begins exactly at the event, where
    // the stage is set.
    if (k.stop_at > i) length = std::min(length, k.stop_at - i);  // a run ends at an event
    if (i == k.stop_at && k.stop_at != 0 && run.active) run.envelope.stage = k.stop_stage;
    c.tune = tune[i];  // only the array counts inside a run
    // Tune and both outputs are offset by the same index, so entry 0 of each belongs to the first
    // sample of this run.
    render_voice_run(run, sample_source(sample()), c, tune.data() + i, length, left.data() + i,
                     right.data() + i);
    i += length;
  }
  ASSERT_EQ(std::memcmp(left.data(), expected_left.data(), left.size() * sizeof(float)), 0);
  ASSERT_EQ(std::memcmp(right.data(), expected_right.data(), right.size() * sizeof(float)), 0);
  expect_same_voice(run, single, k.name);
}

INSTANTIATE_TEST_SUITE_P(Configurations, Chain, testing::ValuesIn(chain_cases()),
                         [](const testing::TestParamInfo<ChainCase>& param_info) {
                           return param_info.param.name;
                         });

TEST(Chain, CasesCoverEndingsAndRunsStopWhereTheVoiceEnds) {
  // The ending cases really end, and a run over an ended voice adds nothing.
  for (const ChainCase& k : chain_cases()) {
    // EndOfSample and StretchEndsAtRegionEnd have no stop event and are recognised by their names
    // alone.
    const bool ends = k.stop_at != 0 || std::string(k.name).find("End") != std::string::npos;
    if (!ends) continue;
    VoiceContext c = chain_context(k);
    const SampleData& s = chain_sample(k.loud);
    Voice v = started(s, k.note, k.velocity, c.playback.reverse, c.play_mode, k.start, k.end);
    for (std::size_t i = 0; i < k.frames && v.active; ++i) {
      if (k.stop_at != 0 && i == k.stop_at) v.envelope.stage = k.stop_stage;
      render_voice(v, sample_source(s), c);
    }
    EXPECT_FALSE(v.active) << k.name;
    std::vector<float> buffer(8, 0.5f);
    const std::vector<float> tune(8, 0.0f);
    // One buffer stands in for both channels, which works because an ended voice must leave the
    // contents at 0.5 on either side.
    render_voice_run(v, sample_source(s), c, tune.data(), 8, buffer.data(), buffer.data());
    for (float x : buffer) EXPECT_EQ(x, 0.5f) << k.name;
  }
}

// ------------------------------------------------------------ hostile input

TEST(RenderVoice, StaysFiniteForTinyAndPoisonedSamplesAndExtremeContexts) {
  // The samples are the shortest one a voice will play, one with NaN and infinity in it, and one
  // near the largest float, where adding two frames of the same sign already overflows.
  std::vector<SampleData> samples;
  samples.push_back(index_sample(2));
  samples.push_back(make_sample(
      3000, 8000.0f, [](std::size_t i) { return i % 3 == 0 ? NAN : 0.5f; },
      [](std::size_t i) { return i % 5 == 0 ? INFINITY : -1e30f; }));
  samples.push_back(make_sample(
      3000, 192000.0f, [](std::size_t) { return 3e38f; }, [](std::size_t) { return -3e38f; }));
  // Each entry pushes one group of settings far out of range. A tune of 1000 semitones means a
  // step of 2^(1000/12), about 1.2e25 frames, which no 64-bit index can hold.
  std::vector<std::function<void(VoiceContext&)>> contexts = {
      [](VoiceContext& c) { c.tune = 1000.0f; },
      [](VoiceContext& c) { c.tune = -1000.0f, c.stretch.on = true; },
      [](VoiceContext& c) { c.tune = 5000.0f, c.stretch.on = true, c.playback.loop = true; },
      [](VoiceContext& c) {
        // By the limits in Reference, a depth of 0 counts as 3 bits and a rate of 0 as 2000, a
        // quarter of this output rate.
        c.converter.bits = 0.0f, c.converter.rate = 0.0f, c.sample_rate = 8000.0f;
      },
      [](VoiceContext& c) {
        c.converter.bits = 100.0f, c.converter.rate = 1e9f, c.converter.dac = DacProfile::Clean,
        c.sample_rate = 1e6f;
      },
      [](VoiceContext& c) {
        // In Reference the grain is raised to 12 ms and the speed to 0.1, so a negative speed does
        // not turn the direction round; that is left to the reverse flag.
        c.stretch.grain = 0.0f, c.stretch.speed = -5.0f, c.stretch.jitter = 1.0f,
        c.stretch.on = true, c.playback.loop = true;
      },
      [](VoiceContext& c) {
        c.stretch.grain = 1e6f, c.stretch.speed = 100.0f, c.stretch.on = true,
        c.playback.reverse = true, c.playback.loop = true;
      },
      [](VoiceContext& c) {
        // By the per-voice formulas the cutoff is raised to 40 Hz and the resonance cut to 0.95,
        // which leaves a damping of 2 - 1.9 * 0.95 = 0.195, still above zero.
        c.filter.cutoff = 0.0f, c.filter.resonance = 10.0f, c.filter.mode = FilterMode::BP,
        c.filter.vel_to_filter = 1.0f;
      },
      [](VoiceContext& c) {
        c.filter.cutoff = 1e7f, c.filter.resonance = -3.0f, c.filter.mode = FilterMode::HP;
      },
      [](VoiceContext& c) {
        // A sustain of 2 makes the decay step negative. In Reference the first decay sample is
        // then still below sustain, so the level jumps from 1 to 2 and holds there: louder than
        // full scale, but finite.
        c.envelope.attack = 0.0f, c.envelope.decay = 0.0f, c.envelope.sustain = 2.0f,
        c.envelope.release = 0.0f;
      },
      [](VoiceContext& c) { c.glide = 1e6f, c.playback.loop_xfade = 1e6f, c.playback.loop = true; },
      [](VoiceContext& c) {
        c.playback.loop_xfade = 50.0f, c.playback.loop = true, c.playback.reverse = true,
        c.converter.dac = DacProfile::Mpc60;
      },
  };
  // A voice set up on a longer sample, asked to play a shorter one.
  Voice longer = started(index_sample(100));
  for (const std::size_t frames : {0u, 1u}) {
    // The voice's position was set for 100 frames, so the length has to be checked on each render
    // and not just at the start. The temporary sample lives until the end of the full statement
    // and so outlasts the call.
    const StereoFrame f =
        render_voice(longer, sample_source(index_sample(frames)), context_at(48000.0f));
    EXPECT_EQ(f.left, 0.0f);
    EXPECT_EQ(f.right, 0.0f);
  }
  for (std::size_t s = 0; s < samples.size(); ++s) {
    for (std::size_t k = 0; k < contexts.size(); ++k) {
      VoiceContext c = context_at(48000.0f);
      contexts[k](c);
      // The entry may have changed the sample rate or the filter settings, so both derived values
      // are worked out after it has run.
      c.converter.led_coefficient = led_coefficient_for(c.sample_rate);
      refresh_filter(c);
      // This sets the starting end of the region independently of the context's own direction, so
      // some voices begin at the last frame and move forward, and others begin at the first and
      // move back.
      for (const bool reverse : {false, true}) {
        Voice v = started(samples[s], 60, 0.9f, reverse);
        // The cap is needed for looping voices; the others may stop earlier.
        for (int i = 0; i < 2000 && v.active; ++i) {
          const StereoFrame f = render_voice(v, sample_source(samples[s]), c);
          ASSERT_TRUE(std::isfinite(f.left) && std::isfinite(f.right))
              << "sample " << s << " context " << k << " at " << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zelvo::dsp
