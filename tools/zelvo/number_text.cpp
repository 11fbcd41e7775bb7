/*
 * Formats both floating-point types through one template. Without a given precision, to_chars
 * picks the shortest form for the argument's own type, so widening a float first would lengthen
 * its text.
 */
#include "number_text.h"

#include <charconv>
#include <cmath>

namespace zelvo::cli {
namespace {

template <typename T>
std::string shortest(T value) {
  if (!std::isfinite(value)) return "null";  // JSON has no NaN or infinity
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string shortest_text(float value) { return shortest(value); }
std::string shortest_text(double value) { return shortest(value); }

}  // namespace zelvo::cli
