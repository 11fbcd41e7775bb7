/*
 * Builds the instrument's parameter set: small helpers supply text formats, glide times and choice
 * lists, and one constructor gives each parameter its id, label, default and range. The
 * constructor then gathers pointers to the parameters into one list, which state saving and
 * parsing are handed and find searches, and a second for those that glide. Choices are held as
 * indices, so the order of each choice list ties it to the dsp enum or beat table its index is
 * turned into.
 */
#include "instrument/sampler_params.h"

#include <algorithm>
#include <array>
#include <bit>

namespace zelvo::instrument {

using params::FloatRange;
using params::Smoothing;
using params::SmoothingStyle;
using params::TextStyle;
using params::ValueText;

namespace {

using params::FloatRange;
using params::Smoothing;
using params::SmoothingStyle;
using params::TextStyle;
using params::ValueText;

// Skew factors 2^-1.5 and 2^-2.5, bit-exact as they are stored in projects.
const float kSkewPow1_5 = std::bit_cast<float>(0x3EB504F3u);
const float kSkewPow2_5 = std::bit_cast<float>(0x3E3504F3u);

constexpr ValueText decimal(int digits) { return {TextStyle::Decimal, digits}; }
// A parameter shown this way still holds a fraction: start runs from 0.0 to 0.95, not to 95.
constexpr ValueText percent(int digits) { return {TextStyle::Percentage, digits}; }
constexpr ValueText hertz(int digits) { return {TextStyle::Hertz, digits}; }
constexpr Smoothing linear_ms(float ms) { return {SmoothingStyle::Linear, ms}; }
// A logarithmic glide only makes sense between values above zero, which cutoff, its one user,
// keeps with a range that starts at 80.
constexpr Smoothing log_ms(float ms) { return {SmoothingStyle::Logarithmic, ms}; }

// play_mode_value casts the chosen index straight to dsp::PlayMode, so the entries must stand in
// the order of that enum: Slice, at index 2, becomes the enum's value 2. The DAC and filter lists
// below are bound to their enums in the same way.
std::vector<params::EnumVariant> play_modes() {
  return {{"Chromatic", "chromatic"}, {"One-Shot", "oneshot"}, {"Slice", "slice"}};
}
std::vector<params::EnumVariant> dac_profiles() {
  return {
      {"Amiga 500", "amiga500"}, {"SP-1200", "sp1200"}, {"MPC-60", "mpc60"}, {"Clean", "clean"}};
}
std::vector<params::EnumVariant> filter_modes() {
  return {{"LP", "lp"}, {"BP", "bp"}, {"HP", "hp"}};
}
// The beats of each `sync` variant, in its order; 0 is off.
constexpr std::array<int, 7> kSyncBeats = {0, 1, 2, 4, 8, 16, 32};
// Must match kSyncBeats entry for entry: "4 Beats" is at index 3, and kSyncBeats[3] is 4.
std::vector<params::EnumVariant> sync_lengths() {
  return {{"Off", "off"},   {"1 Beat", "1"},    {"2 Beats", "2"},  {"4 Beats", "4"},
          {"8 Beats", "8"}, {"16 Beats", "16"}, {"32 Beats", "32"}};
}

}  // namespace

// Both pointer lists are filled by hand: a parameter left out of all_ is neither saved nor found
// by id. They come last because members are initialized in declaration order, and they point into
// this object, so a copy would refer to the original's parameters. smoothed_ names exactly the
// parameters given a Smoothing above.
SamplerParams::SamplerParams()
    : play_mode("play_mode", "Play Mode", play_modes(), 0),
      dac("dac", "DAC Profile", dac_profiles(), 0),
      bits("bits", "Bit Depth", 8.0f, FloatRange{4.0f, 24.0f}, decimal(1), " bit"),
      rate("rate", "Sample Rate", 22050.0f, FloatRange{4000.0f, 44100.0f, kSkewPow1_5}, hertz(1)),
      led("led", "Amiga LED Filter", true),
      start("start", "Start", 0.0f, FloatRange{0.0f, 0.95f}, percent(1), "%"),
      end("end", "End", 1.0f, FloatRange{0.05f, 1.0f}, percent(1), "%"),
      loop("loop", "Loop", false),
      reverse("reverse", "Reverse", false),
      mono("mono", "Mono", false),
      glide("glide", "Glide", 0.0f, FloatRange{0.0f, 0.5f, 0.25f}, decimal(2), " s"),
      tune("tune", "Tune", 0.0f, FloatRange{-24.0f, 24.0f}, decimal(2), " st", linear_ms(10.0f)),
      stretch("stretch", "Cyclic Stretch", false),
      speed("speed", "Stretch Speed", 0.5f, FloatRange{0.15f, 2.5f, 0.5f}, decimal(2), "x"),
      grain("grain", "Grain Size", 45.0f, FloatRange{15.0f, 150.0f}, decimal(0), " ms"),
      jitter("jitter", "Grain Jitter", 0.0f, FloatRange{0.0f, 1.0f}, percent(0)),
      loop_xfade("loop_xfade", "Loop Crossfade", 5.0f, FloatRange{0.0f, 50.0f}, decimal(1), " ms"),
      slice_choke("slice_choke", "Slice Choke", true),
      flt_mode("flt_mode", "Filter Mode", filter_modes(), 0),
      cutoff("cutoff", "Filter Cutoff", 20000.0f, FloatRange{80.0f, 20000.0f, 0.25f}, hertz(1), "",
             log_ms(15.0f)),
      res("res", "Resonance", 0.1f, FloatRange{0.0f, 0.9f}, percent(0), "", linear_ms(15.0f)),
      vel_flt("vel_flt", "Vel -> Filter", 0.0f, FloatRange{0.0f, 1.0f}, percent(0)),
      atk("atk", "Attack", 0.002f, FloatRange{0.001f, 2.0f, kSkewPow2_5}, decimal(3), " s"),
      dec("dec", "Decay", 0.25f, FloatRange{0.01f, 3.0f, 0.25f}, decimal(2), " s"),
      sus("sus", "Sustain", 0.85f, FloatRange{0.0f, 1.0f}, percent(0)),
      rel("rel", "Release", 0.08f, FloatRange{0.005f, 3.0f, 0.25f}, decimal(3), " s"),
      out_gain("out_gain", "Output Gain", 0.0f, FloatRange{-24.0f, 12.0f}, decimal(1), " dB",
               linear_ms(15.0f)),
      sync("sync", "Sync", sync_lengths(), 0),
      sample_path(std::make_shared<base::LockedValue<std::string>>()),
      editor_state(std::make_shared<params::EditorSize>(kDefaultEditorWidth, kDefaultEditorHeight)),
      all_{&play_mode, &dac,     &bits,       &rate,        &led,      &start,    &end,
           &loop,      &reverse, &mono,       &glide,       &tune,     &stretch,  &speed,
           &grain,     &jitter,  &loop_xfade, &slice_choke, &flt_mode, &cutoff,   &res,
           &vel_flt,   &atk,     &dec,        &sus,         &rel,      &out_gain, &sync},
      smoothed_{&tune, &cutoff, &res, &out_gain} {}

// The clamp keeps the table lookup in bounds whatever index the parameter reports; an index of 9
// would read the last entry, 32.
int SamplerParams::sync_beats_value() const {
  return kSyncBeats[static_cast<std::size_t>(std::clamp(sync.index(), 0, sync.count() - 1))];
}

// A linear search by exact id, nullptr when none matches. The result can be modified although the
// method is const, since the list holds pointers to non-const parameters.
params::Param* SamplerParams::find(std::string_view id) const {
  for (params::Param* param : all_) {
    if (param->id() == id) return param;
  }
  return nullptr;
}

}  // namespace zelvo::instrument
