#include <gtest/gtest.h>

#include <string>

#include "support/json_readings.h"

namespace zelvo::test {

using namespace zelvo::params;

namespace {

std::string text(const char* bytes, std::size_t size) { return std::string(bytes, size); }

// The reader takes and refuses what nlohmann's parser does, with the same values:
// the texts where readers are known to go wrong.
TEST(JsonReader, ReadsEveryTextAsNlohmannsParserDoes) {
  const std::string texts[] = {
      // Values and white space
      "{}",
      "[]",
      " \t\r\n{ \"a\" : [ 1 , 2 ] }\n ",
      "\"\"",
      "true",
      "false",
      "null",
      R"({"a":{"b":{"c":[[],{}]}},"d":[null,true,false]})",
      "\xEF\xBB\xBF{}",
      R"({"a":1,"a":[2]})",  // the last of equal keys counts
      // Numbers
      "0",
      "-0",
      "12",
      "-12",
      "1.5",
      "-0.0",
      "1E+2",
      "1e-2",
      "2.5e3",
      "18446744073709551615",
      "18446744073709551616",
      "-9223372036854775808",
      "-9223372036854775809",
      "1e-400",
      "-1e-400",
      "4.9e-324",
      "1.7976931348623157e308",
      "123456789012345678901234567890",
      "0.000000000000000000001e-300",
      "1e400",
      "-1e400",
      "[1.8e308]",
      "1" + std::string(400, '0'),
      "01",
      "1.",
      ".5",
      "+1",
      "1e",
      "1e+",
      "-",
      "- 1",
      "0x10",
      "NaN",
      "Infinity",
      "1.5.2",
      // Strings
      R"("\"\\\/\b\f\n\r\t")",
      R"("\u0041\u00e9\u20AC\ud83c\udfb9")",
      R"("\u0000")",
      "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB9\xF4\x8F\xBF\xBF\x7F\"",
      R"("\uD800")",
      R"("\uDC00")",
      R"("\uD800\u0041")",
      R"("\uD800\uD800")",
      R"("\u12G4")",
      R"("\u12")",
      R"("\x")",
      "\"\xC0\xAF\"",
      "\"\xE0\x80\x80\"",
      "\"\xED\xA0\x80\"",
      "\"\xF4\x90\x80\x80\"",
      "\"\xF8\x88\x80\x80\x80\"",
      "\"\xC3\"",
      "\"\x80\"",
      "\"\t\"",
      "\"\x1F\"",
      "\"abc",
      std::string(100, 'a'),
      "\"" + std::string(100, 'a') + "\"",
      // Structure
      "",
      " ",
      "{",
      "}",
      "[1,]",
      "[,1]",
      "{\"a\":1,}",
      "{\"a\" 1}",
      "{1:2}",
      "{\"a\":}",
      "[1 2]",
      "[1] [2]",
      "{\"a\":1}x",
      "tru",
      "truex",
      "nul",
      "\xEF\xBB{}",
      "\xEF\xBB\xBF",
      text("{\0}", 3),
      text("[1]\0", 4),
      text("[1] \0 ]", 6),
      "{'a':1}",
      "[\"a\"\"b\"]",
  };
  for (const std::string& t : texts) {
    EXPECT_EQ(reader_reading(t, 64), nlohmann_reading(t)) << t.substr(0, 80);
  }
}

TEST(JsonReader, ContainersNestAtMostTheGivenDepth) {
  const auto nested = [](std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
  };
  EXPECT_EQ(reader_reading(nested(8), 8), nlohmann_reading(nested(8)));
  EXPECT_EQ(reader_reading(nested(9), 8), kReadTooDeep);
  EXPECT_EQ(reader_reading(R"({"a":[{"b":[1]}]})", 3), kReadTooDeep);
  // A text that is too deep long before its end stops there: no more of it is read.
  EXPECT_EQ(reader_reading(std::string(64 << 20, '['), 8), kReadTooDeep);
}

}  // namespace
}  // namespace zelvo::test
