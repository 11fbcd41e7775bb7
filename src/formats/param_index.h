#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "params/param.h"

namespace zelvo::formats {

// The parameters as hosts address them: by position in host order, or by numeric
// id. Lookups by id are a binary search, fit for the audio thread.
class ParamIndex {
 public:
  explicit ParamIndex(std::span<params::Param* const> params);

  std::size_t size() const { return in_order_.size(); }
  params::Param& at(std::size_t index) const { return *in_order_[index]; }
  // The parameter with this numeric id, or nullptr.
  params::Param* find(std::uint32_t numeric_id) const;

 private:
  std::vector<params::Param*> in_order_;
  std::vector<std::pair<std::uint32_t, params::Param*>> by_id_;  // ascending ids
};

// Stepped parameters (bools, enums) reach hosts as whole steps, continuous ones
// as normalized values.
inline bool is_stepped(const params::Param& param) { return param.step_count() > 0; }

}  // namespace zelvo::formats
