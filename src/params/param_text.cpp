/*
 * Converts float values to display text and typed text back to values, in one of three styles.
 * Formatting builds on format_fixed, and parsing strips the unit and the style's suffix before
 * parse_number judges what remains. The two directions meet in the hertz style, which parses its
 * own rounded text to choose between Hz and kHz. Text that does not fit gives nullopt.
 */
#include "params/param_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/ascii.h"

namespace zelvo::params {

std::string format_fixed(float value, int digits) {
  // Repeats the rounding that the print will do: -0.04 with one digit scales to -0.4 and rounds to
  // zero, so it prints as "0.0" and not "-0.0".
  const float scale = std::pow(10.0f, static_cast<float>(digits));
  // Values that round to zero print as a positive zero.
  if (std::round(value * scale) / scale == 0.0f) value = 0.0f;
  char buffer[64];
  const int length =
      std::snprintf(buffer, sizeof buffer, "%.*f", digits, static_cast<double>(value));
  if (length < 0) return {};
  // snprintf returns the length the full text needs, so a result of 64 or more means it was cut.
  // The second print needs one more byte for the terminator, which the resize then removes.
  if (static_cast<std::size_t>(length) >= sizeof buffer) {
    std::string big(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(big.data(), big.size(), "%.*f", digits, static_cast<double>(value));
    big.resize(static_cast<std::size_t>(length));
    return big;
  }
  return std::string(buffer, static_cast<std::size_t>(length));
}

std::string format_styled(float value, TextStyle style, int digits) {
  switch (style) {
    case TextStyle::Decimal:
      return format_fixed(value, digits);
    case TextStyle::Percentage:
      return format_fixed(value * 100.0f, digits);
    case TextStyle::Hertz: {
      // Decided on the rounded text, so that 999.96 shows "1.0 kHz" rather than
      // "1000.0 Hz", which would read back as a value shown in kilohertz.
      if (value < 1000.0f) {
        std::string hertz = format_fixed(value, digits);
        const auto shown = parse_number(hertz);
        if (!shown || *shown < 1000.0f) return hertz + " Hz";
      }
      // At least one decimal is kept, so that 1500 with no digits asked for shows "1.5 kHz" and
      // not "2 kHz".
      return format_fixed(value / 1000.0f, digits > 1 ? digits : 1) + " kHz";
    }
  }
  return {};
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

bool strip_suffix_ignoring_case(std::string_view& text, std::string_view suffix) {
  if (suffix.empty() || text.size() < suffix.size()) return false;
  if (!base::equals_ignoring_case(text.substr(text.size() - suffix.size()), suffix)) return false;
  text.remove_suffix(suffix.size());
  return true;
}

std::optional<float> parse_number(std::string_view text) {
  text = trim(text);
  // from_chars accepts a minus sign but no leading plus, so the plus is removed by hand.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  float value = 0.0f;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text such as "12abc", and isfinite refuses "inf" and "nan",
  // which from_chars reads as numbers.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<float> parse_styled(std::string_view text, TextStyle style, std::string_view unit) {
  text = trim(text);
  // The unit goes first because it trails the number; the second trim then removes the space that
  // stood between them.
  strip_suffix_ignoring_case(text, trim(unit));
  text = trim(text);
  switch (style) {
    case TextStyle::Decimal:
      return parse_number(text);
    case TextStyle::Percentage: {
      strip_suffix_ignoring_case(text, "%");
      const auto percent = parse_number(text);
      if (!percent) return std::nullopt;
      return *percent / 100.0f;
    }
    case TextStyle::Hertz: {
      float scale = 1.0f;
      // "khz" is tried first because it also ends in "hz": stripping that from "1.5 kHz" would
      // leave "1.5 k", which is no number. This way it gives 1500.
      if (strip_suffix_ignoring_case(text, "khz")) {
        scale = 1000.0f;
      } else {
        strip_suffix_ignoring_case(text, "hz");
      }
      const auto number = parse_number(text);
      if (!number) return std::nullopt;
      return *number * scale;
    }
  }
  return std::nullopt;
}

}  // namespace zelvo::params
