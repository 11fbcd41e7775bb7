#pragma once

#include <cstring>

#include "pluginterfaces/base/funknown.h"

namespace zelvo::formats::vst3 {

// Whether two interface identifiers are the same (what queryInterface answers to).
inline bool same_iid(const Steinberg::TUID a, const Steinberg::TUID b) {
  return std::memcmp(a, b, sizeof(Steinberg::TUID)) == 0;
}

}  // namespace zelvo::formats::vst3
