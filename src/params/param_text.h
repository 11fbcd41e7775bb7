#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelvo::params {

// How a float parameter shows its value.
enum class TextStyle {
  Decimal,     // the value with a fixed number of decimals
  Percentage,  // the value times 100; a percent sign, where one shows, is the unit
  Hertz,       // "999.0 Hz" below 1 kHz, "1.0 kHz" from there on
};

// `value` with exactly `digits` decimals; never a negative zero.
std::string format_fixed(float value, int digits);

// The value text of one style, without unit.
std::string format_styled(float value, TextStyle style, int digits);

// Reads text written by format_styled (and plain numbers) back to a value in the
// parameter's own units. `unit` is the parameter's unit suffix, which may trail.
std::optional<float> parse_styled(std::string_view text, TextStyle style, std::string_view unit);

// A plain decimal number in the "C" locale, trimmed; nothing unless all of it is
// one finite number.
std::optional<float> parse_number(std::string_view text);

std::string_view trim(std::string_view text);
// Removes `suffix` (compared ignoring ASCII case) from the end of `text` if present.
bool strip_suffix_ignoring_case(std::string_view& text, std::string_view suffix);

}  // namespace zelvo::params
