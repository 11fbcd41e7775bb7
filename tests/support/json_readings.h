/*
 * Reduces the results of two JSON parsers to strings that can be compared directly. One path is
 * nlohmann's own parse and dump; the other walks params::JsonReader recursively, builds a nlohmann
 * DOM and dumps that, so both texts come from the same serializer. When a reading stops, a fixed
 * phrase takes the place of the value. The reader is driven in document order, each value consumed
 * before the next member or element is asked for, with finish() last.
 */
#pragma once

// What a JSON text reads as, by nlohmann's parser and by params::JsonReader, in one
// form to compare: the value's compact text (integers kept as integers) or what
// stopped the reading. Used by the state tests and the state fuzzer.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "params/json_reader.h"

namespace zelvo::test {

// None of these phrases is valid JSON, so none can be mistaken for a dumped value; even a string
// with the same words is dumped in quotes.
inline constexpr std::string_view kReadMalformed = "malformed";
inline constexpr std::string_view kReadOutOfRange = "out of range";
inline constexpr std::string_view kReadTooDeep = "too deep";
// Only reader_reading returns this one and the one above, so a caller comparing the two readings
// has to treat them apart.
inline constexpr std::string_view kReadLongKey = "a key too long to compare";

inline std::string nlohmann_reading(std::string_view text) {
  // out_of_range derives from exception, so its handler must come first; otherwise a number such
  // as 1e999 would read as malformed.
  try {
    return nlohmann::json::parse(text.begin(), text.end()).dump();
  } catch (const nlohmann::json::out_of_range&) {
    return std::string(kReadOutOfRange);
  } catch (const nlohmann::json::exception&) {
    return std::string(kReadMalformed);
  }
}

namespace detail {

// The value the reader is at, as a DOM; nothing once the walk has stopped.
inline std::optional<nlohmann::json> read_value(params::JsonReader& reader, bool& long_key) {
  using Kind = params::JsonReader::Kind;
  // Each nested container is one more recursive call, so stack use grows with the depth the reader
  // lets through.
  switch (reader.next_kind()) {
    case Kind::Object: {
      if (!reader.enter_object()) return std::nullopt;
      nlohmann::json object = nlohmann::json::object();
      params::JsonKey key;
      while (reader.next_member(key)) {
        // The flag is shared by the whole walk: one cut key at any depth marks the entire reading.
        long_key = long_key || key.cut;
        auto value = read_value(reader, long_key);
        if (!value) return std::nullopt;
        object[key.text] = std::move(*value);  // the last of equal keys counts
      }
      // next_member ends the loop on a fault as well as at the end of the object; failed() tells
      // the two apart.
      if (reader.failed()) return std::nullopt;
      return object;
    }
    case Kind::Array: {
      if (!reader.enter_array()) return std::nullopt;
      nlohmann::json array = nlohmann::json::array();
      while (reader.next_element()) {
        auto value = read_value(reader, long_key);
        if (!value) return std::nullopt;
        array.push_back(std::move(*value));
      }
      if (reader.failed()) return std::nullopt;
      return array;
    }
    case Kind::String: {
      auto text = reader.read_string(std::numeric_limits<std::size_t>::max());
      if (!text) return std::nullopt;
      return nlohmann::json(std::move(*text));
    }
    case Kind::Number: {
      const auto number = reader.read_number();
      if (!number) return std::nullopt;
      // The three kinds keep separate nlohmann types because they dump differently: an integer 1
      // gives 1, a real 1 gives 1.0.
      switch (number->kind) {
        case params::JsonNumber::Kind::Unsigned:
          return nlohmann::json(number->unsigned_value);
        case params::JsonNumber::Kind::Negative:
          return nlohmann::json(number->negative_value);
        case params::JsonNumber::Kind::Real:
          return nlohmann::json(number->value);
      }
      return std::nullopt;
    }
    case Kind::Bool: {
      const auto value = reader.read_bool();
      if (!value) return std::nullopt;
      return nlohmann::json(*value);
    }
    case Kind::Null:
      if (!reader.read_null()) return std::nullopt;
      return nlohmann::json(nullptr);
    case Kind::None:
      break;
  }
  return std::nullopt;
}

}  // namespace detail

inline std::string reader_reading(std::string_view text, std::size_t max_depth) {
  params::JsonReader reader(text, max_depth);
  bool long_key = false;
  const auto value = detail::read_value(reader, long_key);
  // A complete value is not enough, finish() must accept the end too. A cut key counts only after
  // both succeed, so a fault takes precedence over it.
  if (value && reader.finish()) return long_key ? std::string(kReadLongKey) : value->dump();
  switch (reader.fault()) {
    case params::JsonFault::NumberOutOfRange:
      return std::string(kReadOutOfRange);
    case params::JsonFault::TooDeep:
      return std::string(kReadTooDeep);
    default:
      return std::string(kReadMalformed);
  }
}

}  // namespace zelvo::test
