/*
 * Tests the toolkit's Unicode helpers: lower-casing and trimming, the alphabetic and numeric
 * classes, stepping back through UTF-8, and grapheme cluster starts. Cluster starts are checked
 * against expected slices and against library_grapheme_starts, which asks the Unicode library
 * directly. The last test feeds large ranges of characters that join nothing, so the split made
 * from the bytes alone must match the library's.
 */
#include "fenra/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "toolkit/util/library_graphemes.h"

namespace {

// Lower-casing keeps spaces, while trimming also drops Unicode spaces such as U+3000, U+2003 and
// U+00A0, not only ASCII ones; the byte 0xFF becomes U+FFFD in both.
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

// A character can be both: U+216B is alphabetic and numeric, U+00BD only numeric, and the vowel
// sign U+093F counts as alphabetic.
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

// Bytes: "a" at 0, é at 1-2, 中 at 3-5, a lone 0xE4 at 6, "b" at 7. Each call moves i back to the
// start of the previous character and returns it, or returns -1 after stepping one byte over a
// lead byte with no tail.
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

// Slices the text at the starts the toolkit reports, the last slice running to the end of the
// text.
std::vector<std::string> clusters_of(const std::string& text) {
  const auto starts = fenra::unicode_grapheme_starts(text);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < starts.size(); ++i)
    out.push_back(
        text.substr(starts[i], (i + 1 < starts.size() ? starts[i + 1] : text.size()) - starts[i]));
  return out;
}

// What a reader takes for one character is one cluster: a cut between two clusters splits no
// family of emoji, no flag, no letter from its marks.
TEST(UnicodeText, AGraphemeClusterHoldsWhatReadsAsOneCharacter) {
  // Four people joined by three zero-width joiners, expected as one cluster.
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
  // Flags pair regional indicators two at a time, so the fifth one stands alone, and CR LF stays
  // one cluster.
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> clusters;
  } cases[] = {
      {"plain Latin", "Wi-Fi", {"W", "i", "-", "F", "i"}},
      {"a family joined by zero-width joiners", family + "x", {family, "x"}},
      {"flags, two letters each",
       "\U0001F1EB\U0001F1EE\U0001F1F8\U0001F1EA\U0001F1F3",
       {"\U0001F1EB\U0001F1EE", "\U0001F1F8\U0001F1EA", "\U0001F1F3"}},
      {"a skin tone", "\U0001F44B\U0001F3FD\U0001F44D", {"\U0001F44B\U0001F3FD", "\U0001F44D"}},
      {"Bengali nukta and vowel sign",
       "\u09AA\u09A1\u09BC\u09BF",
       {"\u09AA", "\u09A1\u09BC\u09BF"}},
      {"Bengali virama", "\u09AC\u09BE\u0995\u09CD-", {"\u09AC\u09BE", "\u0995\u09CD", "-"}},
      {"Tamil vowel sign and virama",
       "\u0BA4\u0BAE\u0BBF\u0BB4\u0BCD",
       {"\u0BA4", "\u0BAE\u0BBF", "\u0BB4\u0BCD"}},
      {"Arabic superscript alef",
       "\u0631\u062D\u0645\u0670\u0646",
       {"\u0631", "\u062D", "\u0645\u0670", "\u0646"}},
      {"a combining accent", "e\u0301a", {"e\u0301", "a"}},
      {"CR LF", "a\r\nb", {"a", "\r\n", "b"}},
      {"Cyrillic and a dash", "\u042D\u043A\u0440\u2014", {"\u042D", "\u043A", "\u0440", "\u2014"}},
      {"nothing", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(clusters_of(c.text), c.clusters);
    // The toolkit's starts must also equal the library's, byte offset for byte offset.
    EXPECT_EQ(fenra::unicode_grapheme_starts(c.text), fenra::test::library_grapheme_starts(c.text));
  }
}

// Text whose characters join nothing is split from its own bytes, without the library: the
// answer is the library's all the same, every character of those ranges on its own.
TEST(UnicodeText, TextThatJoinsNothingIsSplitAsTheLibrarySplitsIt) {
  // The ranges read without it.
  const std::pair<char32_t, char32_t> ranges[] = {
      {0x01, 0x02FF},   {0x0370, 0x0482}, {0x048A, 0x052F}, {0x2010, 0x2027},
      {0x2030, 0x205E}, {0x3000, 0x3029}, {0x3041, 0x3096}, {0x30A0, 0x30FF},
      {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3}, {0xFF01, 0xFF60}};
  // Every character of the ranges in order, then CR and LF mixed so that CR LF pairs and lone ones
  // are both split.
  std::u32string chars;
  for (const auto& [first, last] : ranges)
    for (char32_t c = first; c <= last; ++c) chars += c;
  chars += U"\r\n\r\r\n\n";
  std::string text;
  for (const char32_t c : chars) {
    // UTF-8 encoded by hand: every character here lies below 0x10000 and outside the surrogates,
    // so one, two or three bytes suffice.
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (c < 0x800) {
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      text += static_cast<char>(0xE0 | (c >> 12));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  EXPECT_EQ(fenra::unicode_grapheme_starts(text), fenra::test::library_grapheme_starts(text));
}

}  // namespace
