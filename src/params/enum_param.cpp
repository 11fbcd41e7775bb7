/*
 * Maps a list of variants onto a float index, and that index onto 0..1 and text. Values are
 * rounded and clamped before they index the list, which must hold at least one variant, since
 * max_plain is the count less one.
 */
#include "params/enum_param.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/ascii.h"
#include "params/param_text.h"

namespace zelvo::params {

EnumParam::EnumParam(std::string id, std::string name, std::vector<EnumVariant> variants,
                     int default_index)
    : Param(std::move(id), std::move(name), {}, ParamKind::Enum, static_cast<float>(default_index)),
      variants_(std::move(variants)) {
  init_value();
}

std::optional<int> EnumParam::index_of_id(std::string_view variant_id) const {
  for (int i = 0; i < count(); ++i) {
    if (variants_[static_cast<std::size_t>(i)].id == variant_id) return i;
  }
  return std::nullopt;
}

float EnumParam::clamp_plain(float plain) const {
  if (std::isnan(plain)) return default_plain();
  // With three variants, 1.5 rounds to 2 and 7 is held at 2.
  return std::clamp(std::round(plain), 0.0f, max_plain());
}

float EnumParam::plain_to_normalized(float plain) const {
  // A single variant has a max_plain of 0, and the division below would be 0 / 0.
  if (count() < 2) return 0.0f;
  return std::clamp(clamp_plain(plain) / max_plain(), 0.0f, 1.0f);
}

float EnumParam::normalized_to_plain(float normalized) const {
  // With five variants, 0.4 x 4 = 1.6 gives index 2.
  return std::round(std::clamp(normalized, 0.0f, 1.0f) * max_plain());
}

std::string EnumParam::plain_to_text(float plain, bool) const {
  return variants_[static_cast<std::size_t>(clamp_plain(plain))].name;
}

std::optional<float> EnumParam::text_to_plain(std::string_view text) const {
  text = trim(text);
  for (int i = 0; i < count(); ++i) {
    const auto& variant = variants_[static_cast<std::size_t>(i)];
    // The first variant that matches by either text wins.
    if (base::equals_ignoring_case(text, variant.name) ||
        base::equals_ignoring_case(text, variant.id)) {
      return static_cast<float>(i);
    }
  }
  return std::nullopt;
}

}  // namespace zelvo::params
