/*
 * Declares a two-state parameter whose plain and normalized values are the same number, so both
 * conversions are simply clamp_plain: 0.7 becomes 1 either way.
 */
#pragma once

#include "params/param.h"

namespace zelvo::params {

class BoolParam final : public Param {
 public:
  BoolParam(std::string id, std::string name, bool default_value);

  // Uses the same threshold as clamp_plain, so the two agree on what counts as on.
  bool value() const { return plain() >= 0.5f; }

  float min_plain() const override { return 0.0f; }
  float max_plain() const override { return 1.0f; }
  int step_count() const override { return 1; }
  float clamp_plain(float plain) const override;
  float plain_to_normalized(float plain) const override { return clamp_plain(plain); }
  float normalized_to_plain(float normalized) const override { return clamp_plain(normalized); }
  std::string plain_to_text(float plain, bool with_unit) const override;
  std::optional<float> text_to_plain(std::string_view text) const override;
};

}  // namespace zelvo::params
