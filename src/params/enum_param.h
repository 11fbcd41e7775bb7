#pragma once

#include <string>
#include <vector>

#include "params/param.h"

namespace zelvo::params {

struct EnumVariant {
  std::string name;  // shown to the user
  std::string id;    // stored in saved state
};

// One of a fixed, ordered list of variants; the plain value is the index.
class EnumParam final : public Param {
 public:
  EnumParam(std::string id, std::string name, std::vector<EnumVariant> variants, int default_index);

  int index() const { return static_cast<int>(plain()); }
  const std::vector<EnumVariant>& variants() const { return variants_; }
  int count() const { return static_cast<int>(variants_.size()); }
  // The index of a variant by its stored ID (exact) or nothing.
  std::optional<int> index_of_id(std::string_view variant_id) const;

  float min_plain() const override { return 0.0f; }
  float max_plain() const override { return static_cast<float>(count() - 1); }
  int step_count() const override { return count() - 1; }
  float clamp_plain(float plain) const override;
  float plain_to_normalized(float plain) const override;
  float normalized_to_plain(float normalized) const override;
  std::string plain_to_text(float plain, bool with_unit) const override;
  std::optional<float> text_to_plain(std::string_view text) const override;

 private:
  std::vector<EnumVariant> variants_;
};

}  // namespace zelvo::params
