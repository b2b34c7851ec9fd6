#include "widget/line_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace fenra {
namespace {

// A line ten times as wide as its size, as a font measures it.
float ten_ems(float size) {
  return 10 * size;
}
// The same, each glyph's edge rounded out to a whole pixel, with a pixel of overhang: at the
// size the width asks for, the line is still a little too wide.
float rounded_out(float size) {
  return std::ceil(10 * size) + 1;
}

TEST(LineFit, ALineKeepsItsSizeWhereItFitsAndShrinksToItsRoomNoFurtherThanItsLeast) {
  struct Case {
    const char* what;
    float size, least, room;
    float (*width_at)(float);
    float fitted_size, fitted_width;
  };
  const Case cases[] = {
      {"fits at its own size", 16, 16, 200, ten_ems, 16, 160},
      {"fits exactly", 20, 16, 200, ten_ems, 20, 200},
      {"raised, shrinks to the room", 48, 16, 240, ten_ems, 24, 240},
      {"raised, held at its least", 48, 16, 100, ten_ems, 16, 160},
      {"at its least already", 16, 16, 100, ten_ems, 16, 160},
      {"no room at all", 48, 16, 0, ten_ems, 16, 160},
      {"rounding taken up by a second step", 48, 16, 240, rounded_out, 23.85f, 240},
  };
  for (const auto& c : cases) {
    const FittedLine line = fit_line(c.size, c.least, c.room, c.width_at);
    EXPECT_NEAR(line.size, c.fitted_size, 0.01f) << c.what;
    EXPECT_FLOAT_EQ(line.width, c.fitted_width) << c.what;
    EXPECT_FLOAT_EQ(line.width, c.width_at(line.size)) << c.what;
  }
}

}  // namespace
}  // namespace fenra
