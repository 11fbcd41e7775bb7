/*
 * Walks a JSON text with one forward-moving pointer, checking the grammar as it goes and decoding
 * only what the caller asks for. next_kind peeks at the first character of a value without
 * consuming it; the read and enter calls confirm that kind and then move past it. Containers are
 * tracked by a depth count and one flag instead of a stack, so the caller has to walk each one to
 * its end before going on in its parent. Many calls return false for ordinary reasons too, and
 * failed() tells those from a fault.
 */
#include "params/json_reader.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <utility>

#include "base/hex.h"
#include "base/utf.h"

namespace zelvo::params {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Bytes a string cannot take as they are: the quote, the backslash, control
// characters and the bytes of multi-byte sequences.
bool is_special_in_string(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte == '"' || byte == '\\' || byte < 0x20 || byte >= 0x80;
}

// The first special byte from `p` on (or `end`). Eight bytes at a time where the
// machine is little-endian: plain text is what hostile states are made of.
const char* find_special_in_string(const char* p, const char* end) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      // The XOR turns a matching byte into zero; subtracting one from it then borrows into its
      // high bit, which the mask below picks out.
      const std::uint64_t quote = word ^ (kOnes * '"');
      const std::uint64_t backslash = word ^ (kOnes * '\\');
      // A byte's high bit marks a zero byte, a byte below 0x20 or one from 0x80 on;
      // only bytes above the lowest hit can be marked wrongly.
      const std::uint64_t hits = (((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) |
                                  ((word - kOnes * 0x20) & ~word) | word) &
                                 kHighs;
      // On a little-endian machine the lowest byte is the first in the text. A hit in the third
      // byte sets bit 23, and 23 >> 3 = 2 is its offset from p.
      if (hits != 0) return p + (std::countr_zero(hits) >> 3);
      p += 8;
    }
  }
  while (p < end && !is_special_in_string(*p)) ++p;
  return p;
}

inline void append_limited(std::string* out, std::size_t max_bytes, const char* bytes,
                           std::size_t count, bool& whole) {
  // Without an output nothing is cut, so `whole` stays true when a string is merely checked.
  if (out == nullptr || count == 0) return;
  const std::size_t room = max_bytes - std::min(max_bytes, out->size());
  // With a limit of 256 and 250 bytes held, a run of 10 adds 6 and clears `whole`. The cut counts
  // bytes, so it may fall inside a multi-byte character.
  if (count > room) {
    whole = false;
    count = room;
  }
  out->append(bytes, count);
}

}  // namespace

JsonReader::JsonReader(std::string_view text, std::size_t max_depth)
    : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), max_depth_(max_depth) {
  // begin_ stays before the mark, so position() counts its three bytes.
  if (text.starts_with("\xEF\xBB\xBF")) p_ += 3;
}

bool JsonReader::fail(JsonFault fault) {
  // The first fault wins: callers such as expect_value_start may report Malformed on top of an
  // earlier, more exact one.
  if (fault_ == JsonFault::None) fault_ = fault;
  return false;
}

JsonReader::Kind JsonReader::next_kind() {
  if (failed()) return Kind::None;
  skip_white_space();
  if (p_ == end_) {
    fail(JsonFault::Malformed);
    return Kind::None;
  }
  switch (*p_) {
    case '{':
      return Kind::Object;
    case '[':
      return Kind::Array;
    case '"':
      return Kind::String;
    case 't':
    case 'f':
      return Kind::Bool;
    case 'n':
      return Kind::Null;
    default:
      if (*p_ == '-' || is_digit(*p_)) return Kind::Number;
      fail(JsonFault::Malformed);
      return Kind::None;
  }
}

bool JsonReader::expect_value_start(Kind kind) {
  const Kind next = next_kind();
  // A value of another kind is a fault as well, and ends the walk; a caller that accepts several
  // kinds has to ask next_kind first.
  return next == kind || fail(JsonFault::Malformed);
}

bool JsonReader::enter_object() {
  if (!expect_value_start(Kind::Object)) return false;
  ++p_;
  // The count includes the container being opened: with a limit of 2, "[[" is taken and a third
  // bracket fails.
  if (++depth_ > max_depth_) return fail(JsonFault::TooDeep);
  after_open_ = true;
  return true;
}

bool JsonReader::enter_array() {
  if (!expect_value_start(Kind::Array)) return false;
  ++p_;
  if (++depth_ > max_depth_) return fail(JsonFault::TooDeep);
  after_open_ = true;
  return true;
}

bool JsonReader::close(char bracket) {
  if (*p_ != bracket) return fail(JsonFault::Malformed);
  ++p_;
  --depth_;
  return false;
}

bool JsonReader::next_in_container(char bracket) {
  if (failed()) return false;
  skip_white_space();
  if (p_ == end_) return fail(JsonFault::Malformed);
  // The flag is used up by the first call after opening. For "[1,2]" that call sees the 1 and
  // stays there, the second steps over the comma, and the third closes at the bracket. In "[1,]"
  // the call after the 1 still returns true, and the missing value is refused when it is read.
  if (std::exchange(after_open_, false)) return *p_ == bracket ? close(bracket) : true;
  if (*p_ != ',') return close(bracket);
  ++p_;
  return true;
}

bool JsonReader::next_member(JsonKey& key) {
  if (!next_in_container('}')) return false;
  skip_white_space();
  if (p_ == end_ || *p_ != '"') return fail(JsonFault::Malformed);
  key.text.clear();
  // False means either too long or faulty. A key that is too long has been scanned to its closing
  // quote, so the walk can go on; the failed() check below sorts out the other case.
  key.cut = !scan_string(&key.text, kMaxJsonKeyBytes);
  if (failed()) return false;
  skip_white_space();
  if (p_ == end_ || *p_ != ':') return fail(JsonFault::Malformed);
  ++p_;
  return true;
}

bool JsonReader::next_element() { return next_in_container(']'); }

std::optional<std::string> JsonReader::read_string(std::size_t max_bytes) {
  if (!expect_value_start(Kind::String)) return std::nullopt;
  std::string text;
  // When the text was just too long, no fault is set and the reader stands past the string, ready
  // for the next item.
  if (!scan_string(&text, max_bytes)) return std::nullopt;
  return text;
}

std::optional<JsonNumber> JsonReader::read_number() {
  if (!expect_value_start(Kind::Number)) return std::nullopt;
  return scan_number(true);
}

std::optional<bool> JsonReader::read_bool() {
  if (!expect_value_start(Kind::Bool)) return std::nullopt;
  // Only the first letter is known so far; scan_literal compares the whole word, so "tru" fails.
  const bool value = *p_ == 't';
  if (!scan_literal(value ? "true" : "false")) return std::nullopt;
  return value;
}

bool JsonReader::read_null() { return expect_value_start(Kind::Null) && scan_literal("null"); }

// Recurses once per nested container. The depth check in enter_object and enter_array therefore
// also bounds the use of the call stack.
bool JsonReader::skip_value() {
  switch (next_kind()) {
    case Kind::Object: {
      if (!enter_object()) return false;
      JsonKey key;
      while (next_member(key)) {
        if (!skip_value()) return false;
      }
      return !failed();
    }
    case Kind::Array:
      if (!enter_array()) return false;
      while (next_element()) {
        if (!skip_value()) return false;
      }
      return !failed();
    case Kind::String:
      scan_string(nullptr, 0);
      return !failed();
    case Kind::Number:
      return scan_number(false).has_value();
    case Kind::Bool:
      return read_bool().has_value();
    case Kind::Null:
      return read_null();
    case Kind::None:
      break;
  }
  return false;
}

bool JsonReader::finish() {
  if (failed()) return false;
  skip_white_space();
  // A NUL ends the text, as nlohmann's reader has it: a host may hand back the
  // terminator of a C string.
  return p_ == end_ || *p_ == '\0' || fail(JsonFault::Malformed);
}

bool JsonReader::scan_string(std::string* out, std::size_t max_bytes) {
  ++p_;  // the opening quote
  bool whole = true;
  for (;;) {
    // Each round takes the plain run up to the next special byte in one piece, then deals with
    // that byte: the closing quote, an escape, a control character or a multi-byte run.
    const char* run_end = find_special_in_string(p_, end_);
    append_limited(out, max_bytes, p_, static_cast<std::size_t>(run_end - p_), whole);
    p_ = run_end;
    if (p_ == end_) return fail(JsonFault::Malformed);
    const auto byte = static_cast<unsigned char>(*p_);
    if (byte == '"') {
      ++p_;
      return whole;
    }
    if (byte == '\\') {
      if (!scan_escape(out, max_bytes, whole)) return false;
    } else if (byte < 0x20) {
      return fail(JsonFault::Malformed);
    } else {
      // Multi-byte characters come in runs: each is checked, the run kept at once.
      const char* run = p_;
      do {
        if (!scan_utf8_sequence()) return fail(JsonFault::Malformed);
      } while (p_ < end_ && static_cast<unsigned char>(*p_) >= 0x80);
      append_limited(out, max_bytes, run, static_cast<std::size_t>(p_ - run), whole);
    }
  }
}

bool JsonReader::scan_escape(std::string* out, std::size_t max_bytes, bool& whole) {
  ++p_;  // the backslash
  if (p_ == end_) return fail(JsonFault::Malformed);
  const auto code_unit = [this]() -> std::optional<std::uint32_t> {
    // All four digits must be there before the loop reads them, as it does not check for the end
    // itself.
    if (end_ - p_ < 4) return std::nullopt;
    std::uint32_t unit = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = base::hex_digit_value(*p_++);
      if (digit < 0) return std::nullopt;
      unit = unit << 4 | static_cast<std::uint32_t>(digit);
    }
    return unit;
  };
  char decoded[4];
  std::size_t length = 1;
  switch (*p_++) {
    case '"':
      decoded[0] = '"';
      break;
    case '\\':
      decoded[0] = '\\';
      break;
    case '/':
      decoded[0] = '/';
      break;
    case 'b':
      decoded[0] = '\b';
      break;
    case 'f':
      decoded[0] = '\f';
      break;
    case 'n':
      decoded[0] = '\n';
      break;
    case 'r':
      decoded[0] = '\r';
      break;
    case 't':
      decoded[0] = '\t';
      break;
    case 'u': {
      std::optional<std::uint32_t> code_point = code_unit();
      // A low surrogate is valid only as the second half of a pair, so one that comes first is
      // refused.
      if (!code_point || base::is_low_surrogate(*code_point)) {
        return fail(JsonFault::Malformed);
      }
      if (base::is_high_surrogate(*code_point)) {
        // A high surrogate takes its low one from the escape right after it.
        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return fail(JsonFault::Malformed);
        p_ += 2;
        const std::optional<std::uint32_t> low = code_unit();
        if (!low || !base::is_low_surrogate(*low)) return fail(JsonFault::Malformed);
        *code_point = base::joined_surrogates(*code_point, *low);
      }
      length = base::encode_utf8(*code_point, decoded);
      break;
    }
    default:
      return fail(JsonFault::Malformed);
  }
  // The limit counts decoded bytes, not the characters of the escape as written.
  append_limited(out, max_bytes, decoded, length, whole);
  return true;
}

bool JsonReader::scan_utf8_sequence() {
  // Well-formed UTF-8 only: no overlong forms, no surrogates, nothing past U+10FFFF.
  const std::size_t length =
      base::utf8_character_length(std::string_view(p_, static_cast<std::size_t>(end_ - p_)), 0);
  p_ += length;
  return length != 0;
}

std::optional<JsonNumber> JsonReader::scan_number(bool convert) {
  const char* start = p_;
  const bool negative = *p_ == '-';
  if (negative) ++p_;
  const char* integer = p_;
  // A leading zero stands alone. In "012" the number ends after the 0, and the 1 is refused by
  // whatever looks for a comma, a bracket or the end.
  if (p_ < end_ && *p_ == '0') {
    ++p_;
  } else if (p_ < end_ && is_digit(*p_)) {
    while (p_ < end_ && is_digit(*p_)) ++p_;
  } else {
    fail(JsonFault::Malformed);
    return std::nullopt;
  }
  const bool zero_integer = *integer == '0';
  const auto integer_digits = static_cast<std::int64_t>(p_ - integer);
  bool real = false;
  std::int64_t leading_fraction_zeros = 0;
  if (p_ < end_ && *p_ == '.') {
    real = true;
    const char* fraction = ++p_;
    while (p_ < end_ && is_digit(*p_)) ++p_;
    if (p_ == fraction) {
      fail(JsonFault::Malformed);
      return std::nullopt;
    }
    // These zeros shift the leading digit when the integer part is 0: 0.00123 has two, so its
    // magnitude is -2 - 1 = -3.
    while (fraction + leading_fraction_zeros < p_ && fraction[leading_fraction_zeros] == '0') {
      ++leading_fraction_zeros;
    }
  }
  std::int64_t exponent = 0;
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    real = true;
    ++p_;
    const bool negative_exponent = p_ < end_ && *p_ == '-';
    if (p_ < end_ && (*p_ == '-' || *p_ == '+')) ++p_;
    const char* digits = p_;
    for (; p_ < end_ && is_digit(*p_); ++p_) {
      // Digits past the cap are still consumed but no longer counted, so the exponent stays below
      // ten billion and the sums below cannot overflow 64 bits.
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (*p_ - '0');  // saturates
    }
    if (p_ == digits) {
      fail(JsonFault::Malformed);
      return std::nullopt;
    }
    if (negative_exponent) exponent = -exponent;
  }
  // The power of ten of the leading digit decides whether a double can hold it.
  const std::int64_t magnitude =
      exponent + (zero_integer ? -leading_fraction_zeros - 1 : integer_digits - 1);
  JsonNumber number;
  // A double reaches about 1.8e308, so anything below this bound cannot overflow and needs no
  // conversion when skipped. The number returned then holds just its defaults. Larger ones go on,
  // so that 1e400 is refused even in a skipped value.
  if (!convert && magnitude < 300) return number;

  if (!real) {
    // Integers that fit 64 bits are kept exactly; larger ones become doubles.
    if (negative) {
      std::int64_t value = 0;
      if (std::from_chars(start, p_, value).ec == std::errc()) {
        number.kind = JsonNumber::Kind::Negative;
        number.negative_value = value;
        number.value = static_cast<double>(value);
        return number;
      }
    } else {
      std::uint64_t value = 0;
      // 18446744073709551615 still fits; one more is out of range here and falls through to the
      // double below, with kind left at Real.
      if (std::from_chars(start, p_, value).ec == std::errc()) {
        number.kind = JsonNumber::Kind::Unsigned;
        number.unsigned_value = value;
        number.value = static_cast<double>(value);
        return number;
      }
    }
  }
  double value = 0.0;
  const std::from_chars_result result = std::from_chars(start, p_, value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too small for a double is zero, as strtod gives; too large is refused.
    if (magnitude > 0) {
      fail(JsonFault::NumberOutOfRange);
      return std::nullopt;
    }
    value = negative ? -0.0 : 0.0;
  } else if (result.ec != std::errc() || result.ptr != p_) {
    fail(JsonFault::Malformed);
    return std::nullopt;
  }
  number.value = value;
  return number;
}

bool JsonReader::scan_literal(std::string_view literal) {
  // The length is compared first so that memcmp stays inside the text. What follows the word is
  // left to the next call.
  if (end_ - p_ < static_cast<std::ptrdiff_t>(literal.size()) ||
      std::memcmp(p_, literal.data(), literal.size()) != 0) {
    return fail(JsonFault::Malformed);
  }
  p_ += literal.size();
  return true;
}

}  // namespace zelvo::params
