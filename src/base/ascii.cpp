/*
 * Builds whole-string case conversion and comparison on the per-character functions, so lengths
 * and non-ASCII bytes stay unchanged.
 */
#include "base/ascii.h"

#include <algorithm>

namespace zelvo::base {

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = ascii_lower(c);
  return lower;
}

std::string ascii_upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = ascii_upper(c);
  return upper;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  // The size test comes first because std::equal would otherwise read past a shorter `b`.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_lower(x) == ascii_lower(y);
         });
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  // An empty prefix matches every text.
  return text.size() >= prefix.size() &&
         equals_ignoring_case(text.substr(0, prefix.size()), prefix);
}

}  // namespace zelvo::base
