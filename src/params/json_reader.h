#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::params {

// What ended the reading of a JSON text early.
enum class JsonFault {
  None,
  Malformed,         // not JSON
  NumberOutOfRange,  // beyond the range of a double, e.g. 1e400
  TooDeep,           // containers nested deeper than the reader takes
};

// A number as it was written: an integer without fraction or exponent that fits 64
// bits keeps its exact value; every number also has its nearest double.
struct JsonNumber {
  enum class Kind { Unsigned, Negative, Real };
  Kind kind = Kind::Real;
  std::uint64_t unsigned_value = 0;  // for Unsigned
  std::int64_t negative_value = 0;   // for Negative
  double value = 0.0;
};

// Keys are kept up to this many bytes; longer ones are cut (and match no name).
inline constexpr std::size_t kMaxJsonKeyBytes = 256;

struct JsonKey {
  std::string text;
  bool cut = false;  // the key was longer than kMaxJsonKeyBytes
};

// A strict JSON reader (RFC 8259, as nlohmann's parser takes it: a leading UTF-8
// byte order mark is allowed) that walks a text value by value. Whatever the caller
// skips is checked but never stored, so memory stays bounded whatever the text
// holds, and containers may nest at most `max_depth` deep. The first fault ends the
// walk: every later call fails.
//
// A value is read with one of the read_ calls, skip_value, or by entering its
// container and walking it to its end (next_member or next_element turns false).
class JsonReader {
 public:
  enum class Kind { Object, Array, String, Number, Bool, Null, None };

  JsonReader(std::string_view text, std::size_t max_depth);

  // What the next value is; None, with the fault set, where no value starts.
  Kind next_kind();

  bool enter_object();
  // The next member of the object entered last: true with its key, its value to be
  // read next; false past the object's end or on a fault.
  bool next_member(JsonKey& key);
  bool enter_array();
  // True when the array entered last has another element, to be read next.
  bool next_element();

  // The decoded text of a string; nothing when it is longer than `max_bytes` (it is
  // still checked to its end) or on a fault.
  std::optional<std::string> read_string(std::size_t max_bytes);
  std::optional<JsonNumber> read_number();
  std::optional<bool> read_bool();
  bool read_null();
  bool skip_value();
  // True when nothing but white space follows (up to a NUL, if any); a fault otherwise.
  bool finish();

  JsonFault fault() const { return fault_; }
  bool failed() const { return fault_ != JsonFault::None; }
  // How far into the text the reader is, in bytes: where the next value starts
  // once next_kind has found it, and just past a value once it has been read.
  std::size_t position() const { return static_cast<std::size_t>(p_ - begin_); }

 private:
  bool fail(JsonFault fault);
  // Inline: it runs between every two tokens.
  void skip_white_space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool expect_value_start(Kind kind);
  // Ends the container at `bracket`: false, for "no more items", also on a fault.
  bool close(char bracket);
  bool next_in_container(char bracket);
  // At an opening quote: checks the string to its closing quote and, when `out` is
  // given, appends at most `max_bytes` bytes of its text. True when all of it fit.
  bool scan_string(std::string* out, std::size_t max_bytes);
  bool scan_escape(std::string* out, std::size_t max_bytes, bool& whole);
  bool scan_utf8_sequence();
  // At a number's first character: checks it and, when `convert`, gives its value
  // (otherwise only as much as tells whether it is out of range).
  std::optional<JsonNumber> scan_number(bool convert);
  bool scan_literal(std::string_view literal);

  const char* begin_;
  const char* p_;
  const char* end_;
  std::size_t depth_ = 0;
  std::size_t max_depth_;
  bool after_open_ = false;  // a container was just opened: no comma before its first item
  JsonFault fault_ = JsonFault::None;
};

}  // namespace zelvo::params
