#include "fenra/json_string.h"

#include <gtest/gtest.h>

#include <string>

namespace fenra {
namespace {

TEST(JsonString, EscapesWhatJsonRequiresAndKeepsEveryOtherByte) {
  struct Case {
    const char* name;
    std::string text;
    std::string literal;
  };
  const Case cases[] = {
      {"empty", "", R"("")"},
      {"plain", "eDP-1", R"("eDP-1")"},
      {"quote", "say \"hi\"", R"("say \"hi\"")"},
      {"backslash", "C:\\dir\\", R"("C:\\dir\\")"},
      {"named controls", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"other controls", std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"delete is not a control", "\x7f", "\"\x7f\""},
      {"slash stays", "a/b", R"("a/b")"},
      {"non-ASCII kept", "Écran ü 画面 😀", "\"Écran ü 画面 😀\""},
      {"invalid UTF-8 passed on", "\xff\xc3(\x80", "\"\xff\xc3(\x80\""},
      {"mixed", "x\"\\\n\x02é", R"("x\"\\\n\u0002é")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(json_string(c.text), c.literal);
  }
}

}  // namespace
}  // namespace fenra
