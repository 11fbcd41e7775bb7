#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "dsp/converter.h"
#include "dsp/fast_math.h"
#include "dsp/voice.h"
#include "instrument/sample_source.h"
#include "sample/sample_data.h"

namespace zelvo::dsp {

using namespace zelvo::instrument;
using namespace zelvo::sample;

namespace {

// The converter of these settings at an engine rate, with its LED coefficient.
ConverterSetup setup_for(DacProfile dac, float bits, float rate, bool led, float engine_rate) {
  return converter_setup({dac, bits, rate, led, led_coefficient_for(engine_rate)}, engine_rate);
}

// The held value after each of `inputs`, through the converter stage.
struct Converted {
  std::vector<float> held;
  std::vector<float> out;
};

Converted convert_all(const ConverterSetup& setup, const std::vector<float>& inputs) {
  ConverterState stored;
  stored.hold_phase = 1.0f;  // as start_voice leaves it
  ConverterRegisters state = load_converter(stored, setup);
  Converted result;
  for (const float x : inputs) {
    const F32x2 y = converter_kind(setup) == ConverterKind::Direct
                        ? convert<ConverterKind::Direct>(state, setup, pair(x, -x))
                        : convert<ConverterKind::General>(state, setup, pair(x, -x));
    result.held.push_back(left_of(state.held));
    result.out.push_back(left_of(y));
    EXPECT_EQ(right_of(state.held), -left_of(state.held));
  }
  return result;
}

std::vector<float> ramp(int n, float step) {
  std::vector<float> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = step * static_cast<float>(i + 1);
  return v;
}

std::size_t distinct(std::vector<float> values) {
  std::sort(values.begin(), values.end());
  return static_cast<std::size_t>(std::unique(values.begin(), values.end()) - values.begin());
}

// How many times the held value changes: one per tick of the hold on a ramp
// steep enough for every tick to take a new level.
std::size_t takes(const std::vector<float>& held) {
  std::size_t n = 0;
  for (std::size_t i = 1; i < held.size(); ++i) n += held[i] != held[i - 1] ? 1u : 0u;
  return n;
}

// The source value a voice holds on its second sample when it plays at half
// speed (an octave down) over frames i / 64: 1/128 when it reads between frames.
float held_between_frames(DacProfile profile) {
  std::vector<float> frames(64);
  for (std::size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<float>(i) / 64.0f;
  const SampleData sample("steps", std::nullopt, 8000.0f, frames, frames);
  VoiceContext c;
  c.sample_rate = 8000.0f;
  c.converter = {profile, 24.0f, 8000.0f, false, led_coefficient_for(8000.0f)};
  Voice v;
  start_voice(v, sample_source(sample), {.note = 48, .counter = 1});
  render_voice(v, sample_source(sample), c);
  render_voice(v, sample_source(sample), c);
  return v.converter.held[0];
}

// What each profile does to a signal, with 24 bits and the engine's rate asked
// and the LED switch off, seen in the output.
struct ProfileCase {
  const char* name;
  DacProfile profile;
  std::size_t levels;            // of a fine ramp over -1..1: its bit depth
  std::size_t takes_per_second;  // at 48 kHz: its rate cap
  bool reads_between_frames;
  float small_signal_gain;  // its drive, d / tanh(d)
  bool led_without_switch;
};

void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.name; }

class DacProfiles : public testing::TestWithParam<ProfileCase> {};

TEST_P(DacProfiles, ShowTheirBitDepthRateDriveReadingAndLed) {
  const ProfileCase& c = GetParam();
  // 2^15 + 1 points from -1 to 1: 8 of them to each step of 12 bits.
  std::vector<float> fine(32769);
  for (std::size_t i = 0; i < fine.size(); ++i) {
    fine[i] = static_cast<float>(static_cast<int>(i) - 16384) / 16384.0f;
  }
  // At 8 kHz the hold takes every sample.
  EXPECT_EQ(distinct(convert_all(setup_for(c.profile, 24.0f, 8000.0f, false, 8000.0f), fine).held),
            c.levels);

  std::vector<float> steep(48000);
  for (std::size_t i = 0; i < steep.size(); ++i) steep[i] = 0.01f * static_cast<float>(i + 1);
  const Converted second =
      convert_all(setup_for(c.profile, 24.0f, 48000.0f, false, 48000.0f), steep);
  EXPECT_NEAR(static_cast<double>(takes(second.held)), static_cast<double>(c.takes_per_second),
              1.0);

  EXPECT_EQ(held_between_frames(c.profile), c.reads_between_frames ? 1.0f / 128.0f : 0.0f);

  // A small steady value, after the LED filter (if it runs) has settled.
  const Converted small = convert_all(setup_for(c.profile, 24.0f, 8000.0f, false, 8000.0f),
                                      std::vector<float>(200, 1.0f / 128.0f));
  EXPECT_NEAR(small.out.back() * 128.0f, c.small_signal_gain, 0.002f);
  EXPECT_EQ(small.out.front() < small.out.back(), c.led_without_switch);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, DacProfiles,
    testing::Values(ProfileCase{"Amiga500", DacProfile::Amiga500, 257, 22050, false, 1.406f, true},
                    ProfileCase{"Sp1200", DacProfile::Sp1200, 4097, 26040, false, 1.545f, false},
                    ProfileCase{"Mpc60", DacProfile::Mpc60, 4097, 40000, true, 1.474f, false},
                    // Unquantised: every point of the ramp stays its own level.
                    ProfileCase{"Clean", DacProfile::Clean, 32769, 48000, true, 1.0f, false}),
    [](const testing::TestParamInfo<ProfileCase>& param_info) { return param_info.param.name; });

struct SetupCase {
  const char* name;
  DacProfile dac;
  float bits;
  float rate;
  bool led;
  float engine_rate;
  bool quantise;
  float q;
  bool hold;
  float hold_step;
  bool drive;
  bool led_runs;
};

void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.name; }

class ConverterSetups : public testing::TestWithParam<SetupCase> {};

TEST_P(ConverterSetups, ResolveTheProfileAgainstTheParameters) {
  const SetupCase& c = GetParam();
  const ConverterSetup s = setup_for(c.dac, c.bits, c.rate, c.led, c.engine_rate);
  EXPECT_EQ(s.quantise, c.quantise);
  if (c.quantise) {
    EXPECT_FLOAT_EQ(s.q, c.q);
  }
  EXPECT_EQ(s.hold, c.hold);
  if (c.hold) {
    EXPECT_FLOAT_EQ(s.hold_step, c.hold_step);
  }
  EXPECT_EQ(s.drive, c.drive);
  EXPECT_EQ(s.led, c.led_runs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConverterSetups,
    testing::Values(
        // 16 bits and 44.1 kHz asked; the Amiga uses 8 bits and 22050 Hz, LED always.
        SetupCase{"Amiga16Bit", DacProfile::Amiga500, 16.0f, 44100.0f, false, 44100.0f, true,
                  128.0f, true, 0.5f, true, true},
        SetupCase{"Sp1200", DacProfile::Sp1200, 16.0f, 44100.0f, false, 48000.0f, true, 2048.0f,
                  true, 26040.0f / 48000.0f, true, false},
        SetupCase{"Mpc60Led", DacProfile::Mpc60, 10.0f, 44100.0f, true, 48000.0f, true, 512.0f,
                  true, 40000.0f / 48000.0f, true, true},
        SetupCase{"Rate4000At8000", DacProfile::Clean, 24.0f, 4000.0f, false, 8000.0f, false, 1.0f,
                  true, 0.5f, false, false},
        SetupCase{"CleanFullRate", DacProfile::Clean, 24.0f, 44100.0f, false, 44100.0f, false, 1.0f,
                  false, 1.0f, false, false},
        SetupCase{"Clean12Bit", DacProfile::Clean, 12.0f, 44100.0f, false, 44100.0f, true, 2048.0f,
                  false, 1.0f, false, false},
        SetupCase{"Clean30k", DacProfile::Clean, 24.0f, 30000.0f, true, 48000.0f, false, 1.0f, true,
                  30000.0f / 48000.0f, false, true},
        // 7.5 bits: q = 2^6.5; a tiny bit depth still has 3 bits.
        SetupCase{"FractionalBits", DacProfile::Clean, 7.5f, 44100.0f, false, 44100.0f, true,
                  90.50967f, false, 1.0f, false, false},
        SetupCase{"TwoBits", DacProfile::Clean, 2.0f, 44100.0f, false, 44100.0f, true, 4.0f, false,
                  1.0f, false, false},
        SetupCase{"RateBelowTheFloor", DacProfile::Clean, 24.0f, 100.0f, false, 8000.0f, false,
                  1.0f, true, 0.25f, false, false},
        SetupCase{"RateAboveTheEngine", DacProfile::Mpc60, 12.0f, 44100.0f, false, 32000.0f, true,
                  2048.0f, true, 1.0f, true, false}),
    [](const testing::TestParamInfo<SetupCase>& param_info) { return param_info.param.name; });

TEST(Converter, AmigaAtTheEngineRateTakesEverySecondSample) {
  const ConverterSetup s = setup_for(DacProfile::Amiga500, 16.0f, 44100.0f, false, 44100.0f);
  const std::vector<float> inputs = ramp(9, 0.01f);
  const Converted c = convert_all(s, inputs);
  // The first sample always ticks (hold_phase starts at 1), then every second.
  const std::size_t taken_from[] = {0, 1, 1, 3, 3, 5, 5, 7, 7};
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    EXPECT_EQ(c.held[i], std::round(inputs[taken_from[i]] * 128.0f) / 128.0f) << i;
  }
}

TEST(Converter, QuantiserRoundsHalvesAwayAndDoesNotClip) {
  const ConverterSetup s = setup_for(DacProfile::Clean, 8.0f, 44100.0f, false, 44100.0f);
  ASSERT_EQ(s.q, 128.0f);
  const std::vector<float> inputs = {0.5f / 128.0f,  -0.5f / 128.0f, 1.5f / 128.0f, -2.5f / 128.0f,
                                     0.49f / 128.0f, 1.2f,           -1.7f,         -0.1f / 128.0f};
  const Converted c = convert_all(s, inputs);
  const std::vector<float> expected = {1.0f / 128.0f, -1.0f / 128.0f, 2.0f / 128.0f, -3.0f / 128.0f,
                                       0.0f,          1.203125f,      -1.703125f,    -0.0f};
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    EXPECT_EQ(c.held[i], expected[i]) << i;
    EXPECT_EQ(std::signbit(c.held[i]), std::signbit(expected[i])) << i;
  }
}

TEST(Converter, CleanAtFullRateAnd24BitsPassesTheFrameUnchanged) {
  const ConverterSetup s = setup_for(DacProfile::Clean, 24.0f, 44100.0f, false, 44100.0f);
  EXPECT_EQ(converter_kind(s), ConverterKind::Direct);
  const std::vector<float> inputs = {0.123456789f, -0.987654321f, 1.5f, 1e-30f};
  const Converted c = convert_all(s, inputs);
  EXPECT_EQ(c.out, inputs);
}

// The Clean converter holds no frame from 44 kHz up: a voice's output then
// follows every source frame. Just below, the hold repeats one now and then.
TEST(Converter, CleanHoldsFramesOnlyBelow44Kilohertz) {
  struct Case {
    float rate;
    float engine_rate;
    std::size_t changes;  // of the output, over a tenth of a second
  };
  for (const Case c : {Case{44100.0f, 48000.0f, 4800}, Case{44000.0f, 48000.0f, 4800},
                       Case{43999.0f, 48000.0f, 4399}, Case{44000.0f, 44100.0f, 4410},
                       Case{43999.0f, 44100.0f, 4399}}) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz at " << c.engine_rate << " Hz");
    // A ramp at the engine's rate: every output sample reads a new frame.
    std::vector<float> ramp(20000);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = 0.00004f * static_cast<float>(i);
    const SampleData sample("ramp", std::nullopt, c.engine_rate, ramp, ramp);
    VoiceContext context;
    context.sample_rate = c.engine_rate;
    context.converter = {DacProfile::Clean, 24.0f, c.rate, false, 0.0f};
    context.envelope.attack = 0.001f;
    context.envelope.sustain = 1.0f;
    Voice v;
    start_voice(v, sample_source(sample), {.note = 60, .counter = 1});
    for (int i = 0; i < 200; ++i) render_voice(v, sample_source(sample), context);  // the attack
    const auto tenth = static_cast<std::size_t>(c.engine_rate / 10.0f);
    std::size_t changes = 0;
    float last = render_voice(v, sample_source(sample), context).left;
    for (std::size_t i = 0; i < tenth; ++i) {
      const float now = render_voice(v, sample_source(sample), context).left;
      changes += now != last ? 1u : 0u;
      last = now;
    }
    EXPECT_NEAR(static_cast<double>(changes), static_cast<double>(c.changes), 1.0);
  }
}

TEST(Converter, DriveKeepsFullScaleAndRaisesSmallValues) {
  for (const DacProfile dac : {DacProfile::Amiga500, DacProfile::Sp1200, DacProfile::Mpc60}) {
    // At the profile's own rate the hold takes every sample.
    const float rate = dac_profile_constants(dac).rate_cap;
    ConverterSetup s = setup_for(dac, 8.0f, rate, false, rate);
    ASSERT_EQ(s.hold_step, 1.0f);
    s.led = false;
    const float d = dac_profile_constants(dac).drive;
    const Converted c = convert_all(s, {1.0f, -1.0f, 1.0f / 128.0f, 0.5f, 1.2f});
    EXPECT_EQ(c.out[0], 1.0f);
    EXPECT_EQ(c.out[1], -1.0f);
    EXPECT_NEAR(c.out[2] / c.held[2], d / std::tanh(d), 1e-4);
    EXPECT_NEAR(c.out[3], std::tanh(d * 0.5f) / std::tanh(d), 2e-7f);
    // Beyond full scale the drive limits smoothly.
    EXPECT_GT(c.out[4], 1.0f);
    EXPECT_LT(c.out[4], 1.2f);
    EXPECT_NEAR(c.out[4], std::tanh(d * 1.203125f) / std::tanh(d), 2e-7f);
  }
  EXPECT_NEAR(1.15 / std::tanh(1.15), 1.41, 0.005);
}

// The table holds exactly what the drive computes for each quantiser step.
TEST(Converter, TabulatedDriveEqualsTheDriveItself) {
  for (const DacProfile dac : {DacProfile::Amiga500, DacProfile::Sp1200, DacProfile::Mpc60}) {
    for (int bits = 3; bits <= 12; ++bits) {
      const ConverterSetup s = setup_for(dac, static_cast<float>(bits), 44100.0f, false, 44100.0f);
      if (static_cast<float>(bits) > dac_profile_constants(dac).bit_cap) {
        // Capped: the table of the cap.
        EXPECT_NE(s.drive_table, nullptr);
        continue;
      }
      ASSERT_NE(s.drive_table, nullptr) << bits;
      const int q = static_cast<int>(s.q);
      for (int k = -q; k <= q; ++k) {
        const F32x2 held = pair(static_cast<float>(k), 0.0f) / splat(s.q);
        ASSERT_EQ(s.drive_table[k], left_of(apply_drive(held, s))) << bits << " " << k;
      }
    }
    EXPECT_EQ(setup_for(dac, 7.5f, 44100.0f, false, 44100.0f).drive_table, nullptr);
    // Through the converter, a value that rounds to a negative zero stays one.
    const float rate = dac_profile_constants(dac).rate_cap;
    ConverterSetup s = setup_for(dac, 8.0f, rate, false, rate);
    s.led = false;
    const Converted c = convert_all(s, {-0.1f / 128.0f, 0.7f, -0.0f});
    EXPECT_TRUE(std::signbit(c.out[0]));
    EXPECT_EQ(c.out[1], left_of(apply_drive(pair(std::round(0.7f * 128.0f) / 128.0f, 0.0f), s)));
    EXPECT_TRUE(std::signbit(c.out[2]));
  }
}

TEST(Converter, LedFilterIsAOnePole) {
  EXPECT_EQ(led_coefficient_for(8000.0f), 0.95f);
  EXPECT_NEAR(led_coefficient_for(192000.0f), 0.108f, 0.0005f);
  EXPECT_FLOAT_EQ(led_coefficient_for(48000.0f), 20734.512f / 48000.0f);
  EXPECT_EQ(led_coefficient_for(1e9f), 0.01f);
  ConverterSetup s = setup_for(DacProfile::Clean, 24.0f, 44100.0f, true, 48000.0f);
  ASSERT_TRUE(s.led);
  const float k = s.led_coefficient;
  const Converted c = convert_all(s, {1.0f, 1.0f, 0.0f});
  EXPECT_FLOAT_EQ(c.out[0], k);
  EXPECT_FLOAT_EQ(c.out[1], k + (1.0f - k) * k);
  EXPECT_FLOAT_EQ(c.out[2], c.out[1] - c.out[1] * k);
}

// Rounding and tanh on the voice path are inline replacements for the library;
// they are checked densely over the values they meet.
TEST(FastMath, RoundIsTheLibraryRound) {
  std::vector<float> values = {0.5f,         -0.5f,      1.5f,       -2.5f,       0.49999997f,
                               -0.49999997f, 8388607.5f, 8388608.0f, -8388609.0f, 1e20f,
                               -0.0f,        0.0f,       1e-40f,     INFINITY};
  for (float v = -300.0f; v <= 300.0f; v += 0.0078125f * 0.5f) values.push_back(v);
  for (std::uint32_t bits = 0x3E000000u; bits < 0x3F800000u; bits += 97u) {
    float v;
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
    values.push_back(-v);
  }
  for (const float v : values) {
    const float r = fast::round_half_away(v);
    float expected = std::round(v);
#ifdef _WIN32
    // mingw-w64's roundf gives 1 here, the one float it rounds wrongly.
    if (std::fabs(v) == 0.49999997f) expected = std::copysign(0.0f, v);
#endif
    ASSERT_EQ(r, expected) << v;
    ASSERT_EQ(std::signbit(r), std::signbit(expected)) << v;
  }
  EXPECT_TRUE(std::isnan(fast::round_half_away(NAN)));
}

TEST(FastMath, TanhWithinTwoFloatUlpOfTheDoubleFunction) {
  const auto ulp = [](double v) {
    const float f = static_cast<float>(std::fabs(v));
    return static_cast<double>(std::nextafter(f, INFINITY) - f);
  };
  double worst = 0.0;
  // Every 61st float from 1e-30 up to 40 (the drive meets d * y for held
  // values of any size), both signs.
  for (std::uint32_t bits = 0x0DA24260u; bits <= 0x42200000u; bits += 61u) {
    float x;
    std::memcpy(&x, &bits, sizeof x);
    for (const float v : {x, -x}) {
      const double exact = std::tanh(static_cast<double>(v));
      worst = std::max(worst, std::fabs(fast::tanh(v) - exact) / ulp(exact));
    }
  }
  EXPECT_LE(worst, 2.0);
  EXPECT_EQ(fast::tanh(0.0f), 0.0f);
  EXPECT_TRUE(std::signbit(fast::tanh(-0.0f)));
  EXPECT_EQ(fast::tanh(1e30f), 1.0f);
  EXPECT_EQ(fast::tanh(-INFINITY), -1.0f);
  EXPECT_TRUE(std::isnan(fast::tanh(NAN)));
  EXPECT_EQ(fast::tanh(1e-40f), 1e-40f);
}

}  // namespace
}  // namespace zelvo::dsp
