/*
 * Fills two lists once, at construction, one in the host's order and one sorted by id, so that
 * later lookups only read.
 */
#include "formats/param_index.h"

#include <algorithm>

namespace zelvo::formats {

using params::Param;

ParamIndex::ParamIndex(std::span<Param* const> params) : in_order_(params.begin(), params.end()) {
  by_id_.reserve(in_order_.size());
  for (Param* param : in_order_) by_id_.emplace_back(param->numeric_id(), param);
  std::sort(by_id_.begin(), by_id_.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
}

Param* ParamIndex::find(std::uint32_t numeric_id) const {
  const auto found =
      std::lower_bound(by_id_.begin(), by_id_.end(), numeric_id,
                       [](const auto& entry, std::uint32_t id) { return entry.first < id; });
  // lower_bound stops at the first id not below the wanted one: with ids 3 and 8, asking for 5
  // lands on 8.
  if (found == by_id_.end() || found->first != numeric_id) return nullptr;
  return found->second;
}

}  // namespace zelvo::formats
