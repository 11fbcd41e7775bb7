#pragma once

#include <ostream>

#include "params/editor_size.h"

namespace zelvo::params {
// For the checks and their messages (found by argument-dependent lookup).
inline bool operator==(const EditorSize::Size& a, const EditorSize::Size& b) {
  return a.width == b.width && a.height == b.height;
}
inline std::ostream& operator<<(std::ostream& out, const EditorSize::Size& size) {
  return out << size.width << " x " << size.height;
}
}  // namespace zelvo::params
