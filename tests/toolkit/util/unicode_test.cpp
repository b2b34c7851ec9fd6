#include "fenra/unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UnicodeText, LowerCasingFollowsTheRootLocaleAndReadsBadBytesAsReplacements) {
  struct Case {
    std::string in, lower, trimmed;
  } cases[] = {
      {"Wi-Fi", "wi-fi", "wi-fi"},
      {"ΟΔΟΣ", "οδος", "οδος"},     // final sigma
      {"İ", "i\u0307", "i\u0307"},  // one letter becomes two code points
      {"\u3000ЭКРАН\u2003", "\u3000экран\u2003", "экран"},
      {" \u00a0 ", " \u00a0 ", ""},
      {"A\xff"
       "B",
       "a\uFFFDb", "a\uFFFDb"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(fenra::unicode_lower(c.in), c.lower);
    EXPECT_EQ(fenra::unicode_trim_lower(c.in), c.trimmed);
  }
}

TEST(UnicodeText, WordCharactersAreAlphabeticOrNumeric) {
  struct Case {
    char32_t c;
    bool alphabetic, numeric;
  } cases[] = {
      {U'a', true, false},      {U'Ж', true, false},     {U'\u093F', true, false},  // vowel sign
      {U'7', false, true},      {U'\u216B', true, true},  // Roman numeral twelve
      {U'\u00BD', false, true}, {U'-', false, false},    {U' ', false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.c));
    EXPECT_EQ(fenra::unicode_alphabetic(c.c), c.alphabetic);
    EXPECT_EQ(fenra::unicode_numeric(c.c), c.numeric);
  }
}

TEST(UnicodeText, StepsBackOverWholeCharactersAndOneByteOfABadSequence) {
  const std::string text =
      "a\u00e9\u4e2d\xe4"
      "b";
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  std::int32_t i = static_cast<std::int32_t>(text.size());
  EXPECT_EQ(fenra::unicode_utf8_previous(s, 0, i), 'b');
  EXPECT_EQ(fenra::unicode_utf8_previous(s, 0, i), -1);  // a lead byte without its tail
  EXPECT_EQ(i, 6);
  EXPECT_EQ(fenra::unicode_utf8_previous(s, 0, i), 0x4e2d);
  EXPECT_EQ(fenra::unicode_utf8_previous(s, 0, i), 0xe9);
  EXPECT_EQ(fenra::unicode_utf8_previous(s, 0, i), 'a');
  EXPECT_EQ(i, 0);
}

}  // namespace
