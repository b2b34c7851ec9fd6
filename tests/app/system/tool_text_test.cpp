#include "system/tool_text.h"

#include <gtest/gtest.h>

namespace talvio::tool_text {
namespace {

TEST(ToolText, TrimRemovesUnicodeWhiteSpace) {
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

TEST(ToolText, NumberParsing) {
  EXPECT_EQ(parse_u32("+4700"), 4700u);
  EXPECT_EQ(parse_u32("4294967295"), 4294967295u);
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
