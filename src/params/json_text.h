#pragma once

#include <string>
#include <string_view>

namespace zelvo::params {

// `text` as a JSON string literal, quotes included. Only the quote, the backslash
// and control characters are escaped; every other byte is kept as it is, so the
// caller must hand in valid UTF-8 for the result to be valid JSON.
std::string json_quote(std::string_view text);

// The shortest JSON number that reads back as the same float (0.1, never
// 0.10000000149011612), also when the reader parses it into a double first; null
// when the value is not finite.
std::string json_number(float value);

}  // namespace zelvo::params
