/*
 * Checks the helpers that turn tool output into values: trimming of Unicode white space, splitting
 * into lines and into words, cutting the first non-blank line to a bounded number of bytes on a
 * UTF-8 character boundary, and strict parsing of unsigned and float numbers.
 */
#include "system/tool_text.h"

#include <gtest/gtest.h>

namespace talvio::tool_text {
namespace {

TEST(ToolText, TrimRemovesUnicodeWhiteSpace) {
  // No-break and ideographic spaces are trimmed like ASCII blanks and line ends, while a blank
  // inside the text stays.
  EXPECT_EQ(trim(" \t\u00a0abc\u3000\r\n"), "abc");
  EXPECT_EQ(trim("\u2003"), "");
  EXPECT_EQ(trim("a b"), "a b");
}

TEST(ToolText, LinesDropCarriageReturnAndFinalNewline) {
  EXPECT_EQ(lines("a\r\nb\n\nc\n"), (std::vector<std::string_view>{"a", "b", "", "c"}));
  EXPECT_EQ(lines(""), std::vector<std::string_view>{});
  EXPECT_EQ(lines("x"), std::vector<std::string_view>{"x"});
}

TEST(ToolText, WordsSplitAtRunsOfWhiteSpace) {
  EXPECT_EQ(words("  Volume:\t0.40  [MUTED]\n"),
            (std::vector<std::string_view>{"Volume:", "0.40", "[MUTED]"}));
}

TEST(ToolText, AFactIsItsFirstLineTrimmedAndCutWithoutSplittingACharacter) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string fact;
  };
  // With a limit of 5 bytes, two three-byte characters keep only the first. The last case cuts a 1
  // MiB line to kFactBytes and drops the line after it.
  const Case cases[] = {
      {"Enforcing\n", 256, "Enforcing"},
      {"\n \n  two words  \r\nthird\n", 256, "two words"},
      {"", 256, ""},
      {"abcdef", 4, "abcd"},
      {"ab cdef", 3, "ab"},    // the cut leaves no blank at the end
      {"a\xc3\xa9z", 2, "a"},  // é is two bytes: cut before it, never inside
      {"a\xc3\xa9z", 3, "a\xc3\xa9"},
      {"\xe2\x82\xac\xe2\x82\xac", 5, "\xe2\x82\xac"},
      {std::string(1 << 20, 'x') + "\nrest", kFactBytes, std::string(kFactBytes, 'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(fact_line(c.text, c.max), c.fact) << c.text.substr(0, 40);
}

TEST(ToolText, NumberParsing) {
  EXPECT_EQ(parse_u32("+4700"), 4700u);
  EXPECT_EQ(parse_u32("4294967295"), 4294967295u);
  // 4294967296 is one past the u32 range, so it gives nothing; a leading plus is accepted, but a
  // minus is not.
  EXPECT_EQ(parse_u32("4294967296"), std::nullopt);
  EXPECT_EQ(parse_u32("-5"), std::nullopt);
  EXPECT_EQ(parse_u32(""), std::nullopt);
  EXPECT_EQ(parse_u32("12a"), std::nullopt);
  EXPECT_EQ(parse_f32("1.50"), 1.5f);
  EXPECT_EQ(parse_f32("+0.4"), 0.4f);
  EXPECT_EQ(parse_f32("x"), std::nullopt);
}

}  // namespace
}  // namespace talvio::tool_text
