#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "instrument/sampler_params.h"
#include "params/param_gestures.h"

namespace zelvo::instrument {

inline constexpr std::size_t kPresetCount = 6;

// Button labels, in button order.
extern const std::array<std::string_view, kPresetCount> kPresetLabels;

// Writes a factory preset's values, one begin / set / end gesture per listed
// parameter, in the preset's order. Unlisted parameters keep their values.
void apply_preset(std::size_t index, SamplerParams& params, params::ParamGestures& gestures);

// A preset by its label (ignoring case) or its index "0".."5".
std::optional<std::size_t> find_preset(std::string_view label_or_index);

}  // namespace zelvo::instrument
