// The bottom layer's UTF-8 and UTF-16: what every layer's texts, paths and host
// strings go through. The peak scan of meters and overviews.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/peak.h"
#include "base/utf.h"

namespace zelvo::base {
namespace {

TEST(Utf8, ValidationRejectsMalformedSequences) {
  struct Case {
    const char* bytes;
    bool valid;
  };
  const Case cases[] = {
      {"plain", true},
      {"\xC3\xB6", true},          // U+00F6
      {"\xF0\x9F\x8E\xB9", true},  // U+1F3B9
      {"\xFF", false},
      {"\xC3", false},              // cut short
      {"\xC0\x80", false},          // overlong U+0000
      {"\xE0\x80\xAF", false},      // overlong '/'
      {"\xED\xA0\x80", false},      // surrogate U+D800
      {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
      {"\xC3\x41", false},          // bad continuation
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
}

// The fast test of well-formed characters agrees with decoding, for every lead byte
// with every second byte, and each tried with continuations and with an ASCII byte.
TEST(Utf8, CharacterLengthAgreesWithDecoding) {
  for (int lead = 0; lead < 256; ++lead) {
    for (int second = 0; second < 256; ++second) {
      for (const char rest : {'\x80', '\xBF', 'a'}) {
        const std::string bytes = {static_cast<char>(lead), static_cast<char>(second), rest, rest};
        for (std::size_t size = 1; size <= bytes.size(); ++size) {
          const std::string_view text(bytes.data(), size);
          const std::optional<Utf8Sequence> sequence = utf8_sequence_at(text, 0);
          const std::size_t decoded = sequence && is_character(*sequence) ? sequence->length : 0;
          ASSERT_EQ(utf8_character_length(text, 0), decoded)
              << lead << " " << second << " " << size;
        }
      }
    }
  }
}

// What is no character becomes U+FFFD: a stray byte on its own; for people's texts
// every byte of an overlong form, for UTF-16 the whole sequence.
TEST(Utf8, WhatIsNoCharacterBecomesTheReplacementCharacter) {
  struct Case {
    std::string_view bytes;
    std::string_view rendering;
    std::u16string_view utf16;
  };
  const Case cases[] = {
      {"t\xC3\xB6ne", "t\xC3\xB6ne", u"t\u00F6ne"},
      {"\xF0\x9F\x8E\xB9", "\xF0\x9F\x8E\xB9", u"\U0001F3B9"},
      {"a\xFF"
       "b",
       "a\uFFFD"
       "b",
       u"a\uFFFDb"},
      {"\xE2\x82", "\uFFFD\uFFFD", u"\uFFFD\uFFFD"},  // cut short
      {"\xC0\xAF", "\uFFFD\uFFFD", u"\uFFFD"},        // overlong '/'
      {"\xED\xA0\x80", "\uFFFD", u"\uFFFD"},          // surrogate
      {"\xF4\x90\x80\x80"
       "a",
       "\uFFFD\uFFFD\uFFFD\uFFFD"
       "a",
       u"\uFFFDa"},  // past U+10FFFF
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8_rendering(c.bytes), c.rendering) << c.bytes;
    EXPECT_EQ(utf16_of_utf8<char16_t>(c.bytes), c.utf16) << c.bytes;
  }
}

TEST(Utf16, UnpairedSurrogatesAreReplacedKeptOrRefused) {
  struct Case {
    std::u16string utf16;
    std::string replaced;
    std::string kept;
    std::optional<std::string> refused;
  };
  const Case cases[] = {
      {u"t\u00F6ne \u266A", "t\xC3\xB6ne \xE2\x99\xAA", "t\xC3\xB6ne \xE2\x99\xAA",
       "t\xC3\xB6ne \xE2\x99\xAA"},
      {u"\U0001F3B9", "\xF0\x9F\x8E\xB9", "\xF0\x9F\x8E\xB9", "\xF0\x9F\x8E\xB9"},
      {{char16_t(0xD83C)}, "\uFFFD", "\xED\xA0\xBC", std::nullopt},  // high at the end
      {{char16_t(0xDFB9), u'a'},
       "\uFFFD"
       "a",
       "\xED\xBE\xB9"
       "a",
       std::nullopt},  // low alone
      {{char16_t(0xD83C), u'a'},
       "\uFFFD"
       "a",
       "\xED\xA0\xBC"
       "a",
       std::nullopt},  // high alone
  };
  for (const Case& c : cases) {
    const std::u16string_view text = c.utf16;
    EXPECT_EQ(utf8_of_utf16(text, UnpairedSurrogate::Replaced), c.replaced) << c.replaced;
    EXPECT_EQ(utf8_of_utf16(text, UnpairedSurrogate::Kept), c.kept) << c.replaced;
    EXPECT_EQ(utf8_of_utf16(text, UnpairedSurrogate::Refused), c.refused) << c.replaced;
  }
}

// Against the plain loop: lengths around the eight running peaks, NaN, infinity
// and the largest value in the remainder or in a lane, and a floor above them all.
TEST(PeakMagnitude, EqualsThePlainLoopForEveryLengthAndPoison) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    std::size_t length;
    std::size_t special_at;
    float special;
    float floor;
  };
  const Case cases[] = {
      {0, 0, 0.0f, 0.0f},    {1, 0, -0.7f, 0.0f},  {7, 6, -1.5f, 0.0f},  {8, 7, kNan, 0.0f},
      {9, 8, -3.0f, 0.0f},   {33, 32, kNan, 0.0f}, {33, 3, kInf, 0.0f},  {64, 0, kNan, 0.0f},
      {17, 16, -kInf, 0.0f}, {40, 5, -2.5f, 9.0f}, {23, 22, 0.0f, kNan},
  };
  for (const Case& c : cases) {
    std::vector<float> samples(c.length);
    for (std::size_t i = 0; i < c.length; ++i) {
      samples[i] = (i % 2 == 0 ? 0.5f : -0.25f) * static_cast<float>(i % 5) / 5.0f;
    }
    if (c.length > 0) samples[c.special_at] = c.special;
    float expected = c.floor;
    for (const float x : samples) expected = std::max(expected, std::fabs(x));
    const float peak = peak_magnitude(samples.data(), samples.size(), c.floor);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(peak), std::bit_cast<std::uint32_t>(expected))
        << "length " << c.length << ": " << peak << " vs " << expected;
  }
}

}  // namespace
}  // namespace zelvo::base
