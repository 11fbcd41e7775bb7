/*
 * Checks how parameter values turn into text and how typed text turns back into plain values. Two
 * tables fix exact results in each direction, a third list holds text that must be refused, and a
 * sweep over all parameters ties both directions together. Each test builds its own SamplerParams
 * and looks parameters up by ID.
 */
#include <gtest/gtest.h>

#include <string>

#include "instrument/sampler_params.h"

namespace zelvo::instrument {
namespace {

struct TextCase {
  const char* id;
  float plain;
  // Some texts keep their suffix even without the unit: Hz and kHz stay, because the number alone
  // would not tell which scale is meant.
  const char* with_unit;
  const char* without_unit;
};

const TextCase kTexts[] = {
    {"cutoff", 999.0f, "999.0 Hz", "999.0 Hz"},
    {"cutoff", 1000.0f, "1.0 kHz", "1.0 kHz"},
    {"cutoff", 999.96f, "1.0 kHz", "1.0 kHz"},  // rounds up into kilohertz
    {"cutoff", 80.0f, "80.0 Hz", "80.0 Hz"},
    {"rate", 44100.0f, "44.1 kHz", "44.1 kHz"},
    {"tune", -0.001f, "0.00 st", "0.00"},  // never a negative zero
    {"tune", -24.0f, "-24.00 st", "-24.00"},
    {"out_gain", -0.04f, "0.0 dB", "0.0"},
    {"jitter", 0.25f, "25", "25"},
    {"start", 0.25f, "25.0%", "25.0"},
    {"grain", 45.0f, "45 ms", "45"},
    {"atk", 0.002f, "0.002 s", "0.002"},
    {"speed", 2.5f, "2.50x", "2.50"},
    {"bits", 8.0f, "8.0 bit", "8.0"},
    {"dac", 1.0f, "SP-1200", "SP-1200"},
    {"play_mode", 1.0f, "One-Shot", "One-Shot"},
    {"flt_mode", 2.0f, "HP", "HP"},
    {"loop", 1.0f, "On", "On"},
    {"led", 0.0f, "Off", "Off"},
};

TEST(ParamText, ValueTextsWithAndWithoutUnit) {
  SamplerParams params;
  for (const TextCase& c : kTexts) {
    // The IDs in these tables must exist, because find returns null for an unknown one and the
    // result is dereferenced at once. Before ::, the name params still means the namespace,
    // despite the local variable.
    const params::Param& p = *params.find(c.id);
    EXPECT_EQ(p.plain_to_text(c.plain, true), c.with_unit) << c.id << " " << c.plain;
    EXPECT_EQ(p.plain_to_text(c.plain, false), c.without_unit) << c.id << " " << c.plain;
  }
}

struct ParseCase {
  const char* id;
  const char* text;
  float plain;
};

// Percentages are read as hundredths, with or without the sign, then clamped: "100" for start
// gives 1.0 and ends at 0.95, while "50" for cutoff is lifted to 80. Choice names match regardless
// of case, outer spaces or a missing hyphen, as "mpc60" shows.
const ParseCase kParses[] = {
    {"start", "25.0%", 0.25f},    {"start", "50", 0.5f},        {"start", "50%", 0.5f},
    {"start", " 50 % ", 0.5f},    {"start", "100", 0.95f},  // clamped
    {"jitter", "25", 0.25f},      {"jitter", "25%", 0.25f},     {"rate", "22.0 kHz", 22000.0f},
    {"rate", "22 khz", 22000.0f}, {"cutoff", "999 Hz", 999.0f}, {"cutoff", "999.0 HZ", 999.0f},
    {"cutoff", "1200", 1200.0f},  // a bare number is hertz
    {"cutoff", "50", 80.0f},      {"tune", "-3.5 st", -3.5f},   {"tune", "+3.5", 3.5f},
    {"tune", "7st", 7.0f},        {"bits", "12.0 bit", 12.0f},  {"out_gain", "-6 dB", -6.0f},
    {"speed", "1.25x", 1.25f},    {"grain", "1e2 ms", 100.0f},  {"dac", "MPC-60", 2.0f},
    {"dac", "mpc60", 2.0f},       {"dac", "  clean ", 3.0f},    {"play_mode", "ONE-SHOT", 1.0f},
    {"flt_mode", "bp", 1.0f},     {"loop", "on", 1.0f},         {"slice_choke", "OFF", 0.0f},
};

TEST(ParamText, TypedTextReadsBackInPlainUnits) {
  SamplerParams params;
  for (const ParseCase& c : kParses) {
    const auto value = params.find(c.id)->text_to_plain(c.text);
    ASSERT_TRUE(value.has_value()) << c.id << " '" << c.text << "'";
    EXPECT_FLOAT_EQ(*value, c.plain) << c.id << " '" << c.text << "'";
  }
}

TEST(ParamText, UnreadableTextReadsAsNothing) {
  SamplerParams params;
  // A unit belonging to another parameter, a unit with no number, a decimal comma and non-finite
  // numbers are all refused. So is "1" for dac: choices are read by name, not by index.
  const std::pair<const char*, const char*> bad[] = {
      {"tune", ""},         {"tune", "abc"},     {"tune", "1.0 kHz"}, {"tune", "nan"},
      {"tune", "inf"},      {"tune", "1,5"},     {"cutoff", "kHz"},   {"start", "%"},
      {"dac", "Amiga"},     {"dac", "1"},        {"loop", "yes"},     {"led", "true"},
      {"bits", "8 bits x"}, {"out_gain", "--3"},
  };
  for (const auto& [id, text] : bad) {
    EXPECT_FALSE(params.find(id)->text_to_plain(text).has_value()) << id << " '" << text << "'";
  }
}

// Every text a parameter shows must read back to a value that shows the same
// text, with and without unit; hosts and validators check this round trip.
TEST(ParamText, EveryShownTextReadsBackToTheSameText) {
  SamplerParams params;
  constexpr int kSteps = 4000;
  for (const params::Param* p : params.all()) {
    for (int i = 0; i <= kSteps; ++i) {
      // Covers 4001 evenly spaced positions including both ends; stepped parameters just repeat
      // their few values.
      const float plain = p->normalized_to_plain(static_cast<float>(i) / kSteps);
      for (const bool with_unit : {true, false}) {
        const std::string text = p->plain_to_text(plain, with_unit);
        const auto read = p->text_to_plain(text);
        ASSERT_TRUE(read.has_value()) << p->id() << " '" << text << "'";
        // Texts are compared, not values, because display rounds: a rate of 22050 shows "22.0
        // kHz", which reads back as 22000 and shows the same text again.
        ASSERT_EQ(p->plain_to_text(*read, with_unit), text) << p->id() << " from " << plain;
      }
    }
  }
}

}  // namespace
}  // namespace zelvo::instrument
