/*
 * Checks parse_color on hex and rgb()/rgba() literals: each parameter pairs a text with the colour
 * it must give, or with none when it must be refused, and every component is compared as a float
 * from 0 to 1.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "theme/schema/refs.h"

namespace fenra {
namespace {

struct LiteralCase {
  const char* text;
  std::optional<Color> expected;  // none: refused
};

class ColourLiteral : public testing::TestWithParam<LiteralCase> {};

TEST_P(ColourLiteral, ParsesOrRefuses) {
  const auto& c = GetParam();
  const auto r = parse_color(c.text);
  if (!c.expected) {
    ASSERT_FALSE(r.ok()) << c.text;
    return;
  }
  ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
  EXPECT_FLOAT_EQ(r->r, c.expected->r);
  EXPECT_FLOAT_EQ(r->g, c.expected->g);
  EXPECT_FLOAT_EQ(r->b, c.expected->b);
  EXPECT_FLOAT_EQ(r->a, c.expected->a);
}

const Color kRed{1, 0, 0, 1};

// Leading # marks may repeat and outer spaces are stripped. Three-digit hex, non-hex digits,
// percentages, extra or missing arguments, uppercase RGB, a space before "(" and trailing text are
// refused. rgba alpha is clamped, so 128 gives 1 and -1 gives 0. 2.55e1 is 25.5, or 0.1.
INSTANTIATE_TEST_SUITE_P(
    Forms, ColourLiteral,
    testing::Values(
        LiteralCase{"ff0000", kRed}, LiteralCase{"#ff0000", kRed}, LiteralCase{"##ff0000", kRed},
        LiteralCase{"  #FF0000  ", kRed}, LiteralCase{"#FF0000CC", Color{1, 0, 0, 204.0f / 255.0f}},
        LiteralCase{"#f00", std::nullopt}, LiteralCase{"#ff00zz", std::nullopt},
        LiteralCase{"#ff00é0", std::nullopt}, LiteralCase{"rgb(255,0,0)", kRed},
        LiteralCase{" rgb( 255 , 0 , 0 ) ", kRed}, LiteralCase{"rgb(255.0,0,0)", kRed},
        LiteralCase{"rgb(+255,0,0)", kRed},
        LiteralCase{"rgb(51,102,2.55e1)", Color{0.2f, 0.4f, 0.1f, 1}},
        LiteralCase{"rgb(256,0,0)", std::nullopt}, LiteralCase{"rgb(255,0)", std::nullopt},
        LiteralCase{"rgb(255,0,0,1)", std::nullopt}, LiteralCase{"RGB(255,0,0)", std::nullopt},
        LiteralCase{"rgb (255,0,0)", std::nullopt}, LiteralCase{"rgb(", std::nullopt},
        LiteralCase{"rgb(50%,0,0)", std::nullopt}, LiteralCase{"rgb(255,0,0) x", std::nullopt},
        LiteralCase{"rgba(255,0,0,0.5)", Color{1, 0, 0, 0.5f}},
        LiteralCase{"rgba(255,0,0,128)", kRed}, LiteralCase{"rgba(255,0,0,-1)", Color{1, 0, 0, 0}},
        LiteralCase{"rgba(255,0,0,50%)", std::nullopt},
        LiteralCase{"rgba(255,0,0,nan)", std::nullopt}, LiteralCase{"rgba()", std::nullopt}));

TEST(ColourLiteralMessage, NamesTheStrippedTextAndTheAcceptedForms) {
  const auto r = parse_color("  #f00 ");
  ASSERT_FALSE(r.ok());
  // The message quotes the text with its spaces stripped and lists the accepted forms.
  EXPECT_EQ(r.error(), "invalid colour `#f00` (expected `#RRGGBB`, `#RRGGBBAA` or `rgb[a](…)`)");
}

}  // namespace
}  // namespace fenra
