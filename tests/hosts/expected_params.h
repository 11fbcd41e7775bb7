#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace zelvo::test {

// What hosts are told they may do with a parameter.
enum ExpectedFlag : unsigned {
  kAutomatable = 1u << 0,  // CLAP_PARAM_IS_AUTOMATABLE; VST3's kCanAutomate
  kModulatable = 1u << 1,  // CLAP_PARAM_IS_MODULATABLE; VST3 has no such flag
  kStepped = 1u << 2,      // CLAP_PARAM_IS_STEPPED; VST3 gives the step count alone
};
inline constexpr unsigned kContinuous = kAutomatable | kModulatable;
inline constexpr unsigned kStepwise = kAutomatable | kModulatable | kStepped;

// The 28 parameters as hosts must see them, written out independently of the
// code: order, ID, name, flags (no others: none is hidden, read-only, a bypass
// or periodic), range, skew, default, unit and the value texts (with unit) at
// the range ends and at the default.
struct ExpectedParam {
  std::string_view id;
  std::string_view name;
  unsigned flags;
  // One less than the number of values: 2 for the three play modes, 1 for an on/off switch.
  int steps;  // 0 for continuous
  float min;
  float max;
  float skew;
  float default_plain;
  // Empty also where the value text picks its own unit, as with Hz and kHz.
  std::string_view unit;
  std::string_view min_text;
  std::string_view max_text;
  std::string_view default_text;
};

inline constexpr float kSkew1_5 = 0.35355338f;  // 2^-1.5
inline constexpr float kSkew2_5 = 0.17677669f;  // 2^-2.5

inline constexpr std::array<ExpectedParam, 28> kExpectedParams{{
    {"play_mode", "Play Mode", kStepwise, 2, 0, 2, 1, 0, "", "Chromatic", "Slice", "Chromatic"},
    {"dac", "DAC Profile", kStepwise, 3, 0, 3, 1, 0, "", "Amiga 500", "Clean", "Amiga 500"},
    {"bits", "Bit Depth", kContinuous, 0, 4, 24, 1, 8, " bit", "4.0 bit", "24.0 bit", "8.0 bit"},
    {"rate", "Sample Rate", kContinuous, 0, 4000, 44100, kSkew1_5, 22050, "", "4.0 kHz", "44.1 kHz",
     "22.0 kHz"},
    {"led", "Amiga LED Filter", kStepwise, 1, 0, 1, 1, 1, "", "Off", "On", "On"},
    {"start", "Start", kContinuous, 0, 0, 0.95f, 1, 0, "%", "0.0%", "95.0%", "0.0%"},
    {"end", "End", kContinuous, 0, 0.05f, 1, 1, 1, "%", "5.0%", "100.0%", "100.0%"},
    {"loop", "Loop", kStepwise, 1, 0, 1, 1, 0, "", "Off", "On", "Off"},
    {"reverse", "Reverse", kStepwise, 1, 0, 1, 1, 0, "", "Off", "On", "Off"},
    {"mono", "Mono", kStepwise, 1, 0, 1, 1, 0, "", "Off", "On", "Off"},
    {"glide", "Glide", kContinuous, 0, 0, 0.5f, 0.25f, 0, " s", "0.00 s", "0.50 s", "0.00 s"},
    {"tune", "Tune", kContinuous, 0, -24, 24, 1, 0, " st", "-24.00 st", "24.00 st", "0.00 st"},
    {"stretch", "Cyclic Stretch", kStepwise, 1, 0, 1, 1, 0, "", "Off", "On", "Off"},
    {"speed", "Stretch Speed", kContinuous, 0, 0.15f, 2.5f, 0.5f, 0.5f, "x", "0.15x", "2.50x",
     "0.50x"},
    {"grain", "Grain Size", kContinuous, 0, 15, 150, 1, 45, " ms", "15 ms", "150 ms", "45 ms"},
    {"jitter", "Grain Jitter", kContinuous, 0, 0, 1, 1, 0, "", "0", "100", "0"},
    {"loop_xfade", "Loop Crossfade", kContinuous, 0, 0, 50, 1, 5, " ms", "0.0 ms", "50.0 ms",
     "5.0 ms"},
    {"slice_choke", "Slice Choke", kStepwise, 1, 0, 1, 1, 1, "", "Off", "On", "On"},
    {"flt_mode", "Filter Mode", kStepwise, 2, 0, 2, 1, 0, "", "LP", "HP", "LP"},
    {"cutoff", "Filter Cutoff", kContinuous, 0, 80, 20000, 0.25f, 20000, "", "80.0 Hz", "20.0 kHz",
     "20.0 kHz"},
    {"res", "Resonance", kContinuous, 0, 0, 0.9f, 1, 0.1f, "", "0", "90", "10"},
    {"vel_flt", "Vel -> Filter", kContinuous, 0, 0, 1, 1, 0, "", "0", "100", "0"},
    {"atk", "Attack", kContinuous, 0, 0.001f, 2, kSkew2_5, 0.002f, " s", "0.001 s", "2.000 s",
     "0.002 s"},
    {"dec", "Decay", kContinuous, 0, 0.01f, 3, 0.25f, 0.25f, " s", "0.01 s", "3.00 s", "0.25 s"},
    {"sus", "Sustain", kContinuous, 0, 0, 1, 1, 0.85f, "", "0", "100", "85"},
    {"rel", "Release", kContinuous, 0, 0.005f, 3, 0.25f, 0.08f, " s", "0.005 s", "3.000 s",
     "0.080 s"},
    {"out_gain", "Output Gain", kContinuous, 0, -24, 12, 1, 0, " dB", "-24.0 dB", "12.0 dB",
     "0.0 dB"},
    {"sync", "Sync", kStepwise, 6, 0, 6, 1, 0, "", "Off", "32 Beats", "Off"},
}};

// A parameter is stepped exactly when it has steps.
static_assert([] {
  for (const ExpectedParam& p : kExpectedParams) {
    if (((p.flags & kStepped) != 0) != (p.steps > 0)) return false;
  }
  return true;
}());

// Hosts store these with automation: 31 times the hash so far plus each byte,
// wrapping at 32 bits, top bit cleared.
inline std::uint32_t expected_numeric_id(std::string_view id) {
  std::uint32_t hash = 0;
  // For "led" the hash goes 108, then 108 * 31 + 101 = 3449, then 3449 * 31 + 100 = 107019. The
  // cast keeps bytes above 127 from being added as negative numbers.
  for (const char c : id) hash = hash * 31u + static_cast<unsigned char>(c);
  return hash & 0x7FFFFFFFu;
}

inline std::uint32_t expected_numeric_id(const ExpectedParam& p) {
  return expected_numeric_id(p.id);
}

// A continuous parameter's normalized default: ((v - min) / (max - min))^skew.
inline float expected_normalized_default(const ExpectedParam& p) {
  // Stepped parameters are spaced evenly, so their skew is ignored.
  if (p.steps > 0) return (p.default_plain - p.min) / (p.max - p.min);
  const float linear = (p.default_plain - p.min) / (p.max - p.min);
  // For "speed", (0.5 - 0.15) / 2.35 is about 0.149, and with skew 0.5 that gives about 0.386.
  return p.skew == 1.0f ? linear : std::pow(linear, p.skew);
}

inline const ExpectedParam& expected_param(std::string_view id) {
  for (const ExpectedParam& p : kExpectedParams) {
    if (p.id == id) return p;
  }
  // An unknown ID yields the play_mode row, not an error.
  return kExpectedParams[0];
}

}  // namespace zelvo::test
