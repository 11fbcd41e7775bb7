/*
 * Holds the factory presets as tables of parameter IDs and plain values, applies one by its index
 * and finds one by label or number. apply_preset sends each value through the gestures as an edit
 * of its own. Parameters a table does not name keep their values, so the result can depend on what
 * was set before.
 */
#include "instrument/presets.h"

#include <span>
#include <string>

#include "base/ascii.h"
#include "params/param_text.h"

namespace zelvo::instrument {

using dsp::DacProfile;
using dsp::FilterMode;
using dsp::PlayMode;

namespace {

// One line of a preset. Values are in the parameter's own units and become normalized only when
// applied.
struct PresetValue {
  std::string_view param_id;
  float plain;  // enums as index, switches as 0/1
};

// These overloads turn an enum value into the float a table holds, so the tables follow the enums
// if their numbering changes.
constexpr float index_of(PlayMode mode) { return static_cast<float>(mode); }
constexpr float index_of(DacProfile dac) { return static_cast<float>(dac); }
constexpr float index_of(FilterMode mode) { return static_cast<float>(mode); }
constexpr float kOn = 1.0f;
constexpr float kOff = 0.0f;

// AMIGA STAB
constexpr PresetValue kAmigaStab[] = {
    {"dac", index_of(DacProfile::Amiga500)},
    {"play_mode", index_of(PlayMode::Chromatic)},
    {"bits", 8.0f},
    {"rate", 22050.0f},
    {"led", kOn},
    {"stretch", kOff},
    {"loop", kOff},
    {"mono", kOff},
    {"flt_mode", index_of(FilterMode::LP)},
    {"cutoff", 20000.0f},
    {"res", 0.1f},
    {"atk", 0.002f},
    {"rel", 0.08f},
};

// SP-1200 GRIT
constexpr PresetValue kSp1200Grit[] = {
    {"dac", index_of(DacProfile::Sp1200)},
    {"play_mode", index_of(PlayMode::Slice)},
    {"bits", 12.0f},
    {"rate", 26040.0f},
    {"led", kOff},
    {"slice_choke", kOn},
    {"stretch", kOff},
    {"flt_mode", index_of(FilterMode::LP)},
    {"cutoff", 12000.0f},
    {"res", 0.25f},
};

// MPC-60 PUNCH
constexpr PresetValue kMpc60Punch[] = {
    {"dac", index_of(DacProfile::Mpc60)},
    {"play_mode", index_of(PlayMode::OneShot)},
    {"bits", 12.0f},
    {"rate", 40000.0f},
    {"led", kOff},
    {"stretch", kOff},
    {"flt_mode", index_of(FilterMode::LP)},
    {"cutoff", 18000.0f},
    {"res", 0.15f},
    {"vel_flt", 0.35f},
};

// 808 SUB
constexpr PresetValue k808Sub[] = {
    {"dac", index_of(DacProfile::Mpc60)},
    {"play_mode", index_of(PlayMode::Chromatic)},
    {"mono", kOn},
    {"glide", 0.06f},
    {"bits", 12.0f},
    {"rate", 40000.0f},
    {"led", kOff},
    {"flt_mode", index_of(FilterMode::LP)},
    {"cutoff", 900.0f},
    {"res", 0.2f},
    {"atk", 0.002f},
    {"rel", 0.25f},
};

// JUNGLE BREAK
constexpr PresetValue kJungleBreak[] = {
    {"dac", index_of(DacProfile::Amiga500)},
    {"play_mode", index_of(PlayMode::Slice)},
    {"slice_choke", kOn},
    {"stretch", kOn},
    {"speed", 0.65f},
    {"grain", 38.0f},
    {"jitter", 0.2f},
    {"bits", 8.0f},
    {"rate", 22050.0f},
    {"flt_mode", index_of(FilterMode::LP)},
    {"cutoff", 16000.0f},
};

// CLEAN PAD
constexpr PresetValue kCleanPad[] = {
    {"dac", index_of(DacProfile::Clean)},
    {"play_mode", index_of(PlayMode::Chromatic)},
    {"bits", 24.0f},
    {"rate", 44100.0f},
    {"led", kOff},
    {"loop", kOn},
    {"loop_xfade", 20.0f},
    {"mono", kOff},
    {"flt_mode", index_of(FilterMode::LP)},
    {"cutoff", 4500.0f},
    {"res", 0.2f},
    {"atk", 0.25f},
    {"rel", 0.8f},
};

// In button order, as kPresetLabels.
constexpr std::array<std::span<const PresetValue>, kPresetCount> kPresetValues = {
    kAmigaStab, kSp1200Grit, kMpc60Punch, k808Sub, kJungleBreak, kCleanPad};

}  // namespace

// The same index picks the label here, the values in kPresetValues and the name PresetMemory
// shows, so a new or moved preset must take the same place in both arrays.
const std::array<std::string_view, kPresetCount> kPresetLabels = {
    "AMIGA STAB", "SP-1200 GRIT", "MPC-60 PUNCH", "808 SUB", "JUNGLE BREAK", "CLEAN PAD"};

void apply_preset(std::size_t index, SamplerParams& params, params::ParamGestures& gestures) {
  // An index past the last preset changes nothing.
  if (index >= kPresetCount) return;
  for (const PresetValue& value : kPresetValues[index]) {
    // The result of find is dereferenced at once, so each ID in the tables must name an existing
    // parameter; renaming a parameter means changing the tables too.
    params::Param& param = *params.find(value.param_id);
    // Each value is set between its own begin and end, which makes a preset of ten values ten
    // separate edits.
    gestures.begin_edit(param);
    gestures.set_normalized(param, param.plain_to_normalized(value.plain));
    gestures.end_edit(param);
  }
}

std::optional<std::size_t> find_preset(std::string_view label_or_index) {
  const std::string_view text = params::trim(label_or_index);
  for (std::size_t i = 0; i < kPresetCount; ++i) {
    // Numbers count from 0 and are compared as text: "5" gives CLEAN PAD, while "05" and "6" match
    // nothing.
    if (base::equals_ignoring_case(text, kPresetLabels[i]) || text == std::to_string(i)) return i;
  }
  return std::nullopt;
}

}  // namespace zelvo::instrument
