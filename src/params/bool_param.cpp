/*
 * Holds an on/off value as a float of 0 or 1, switching at 0.5, and converts it to and from "On"
 * and "Off".
 */
#include "params/bool_param.h"

#include <cmath>
#include <utility>

#include "base/ascii.h"
#include "params/param_text.h"

namespace zelvo::params {

BoolParam::BoolParam(std::string id, std::string name, bool default_value)
    : Param(std::move(id), std::move(name), {}, ParamKind::Bool, default_value ? 1.0f : 0.0f) {
  init_value();
}

float BoolParam::clamp_plain(float plain) const {
  // Tested first because NaN fails every comparison and would otherwise come out as Off even when
  // the default is On.
  if (std::isnan(plain)) return default_plain();
  return plain >= 0.5f ? 1.0f : 0.0f;
}

std::string BoolParam::plain_to_text(float plain, bool) const {
  return clamp_plain(plain) >= 0.5f ? "On" : "Off";
}

std::optional<float> BoolParam::text_to_plain(std::string_view text) const {
  text = trim(text);
  if (base::equals_ignoring_case(text, "On")) return 1.0f;
  if (base::equals_ignoring_case(text, "Off")) return 0.0f;
  return std::nullopt;
}

}  // namespace zelvo::params
