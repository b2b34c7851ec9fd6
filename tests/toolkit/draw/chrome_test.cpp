// The title bar and the notice of the built-in theme, drawn in fixed colours.
#include "draw/chrome.h"

#include <gtest/gtest.h>

#include "software_render/software_canvas.h"

namespace fenra {
namespace {

std::array<int, 3> at(const SoftwareCanvas& c, int x, int y) {
  const auto* p = &c.pixels()[(std::size_t(y) * c.width() + x) * 4];
  return {p[0], p[1], p[2]};
}

TEST(TitleBar, WithoutHeightDrawsNothing) {
  SoftwareCanvas c(360, 100);
  EXPECT_EQ(draw_title_bar(c, "Title", 360, 0, 1), Rect{});
  EXPECT_EQ(at(c, 10, 10), (std::array<int, 3>{0, 0, 0}));
}

TEST(TitleBar, PlacesTheCloseButtonAtTheRightEnd) {
  SoftwareCanvas c(360, 100);
  EXPECT_EQ(draw_title_bar(c, "Title", 360, 36, 1), (Rect{324, 4, 28, 28}));
  EXPECT_EQ(at(c, 5, 5), (std::array<int, 3>{38, 38, 46}));  // bar colour
  EXPECT_EQ(at(c, 338, 18)[0], 255);                         // centre of the white cross
  EXPECT_EQ(draw_title_bar(c, "Title", 720, 72, 2), (Rect{648, 8, 56, 56}));
}

TEST(FallbackNotice, DrawnOnlyForTheBuiltInTheme) {
  SoftwareCanvas c(360, 100);
  draw_fallback_notice_if(c, 360, 1, false);
  EXPECT_EQ(at(c, 2, 2), (std::array<int, 3>{0, 0, 0}));
  draw_fallback_notice_if(c, 360, 1, true);
  EXPECT_EQ(at(c, 2, 2), (std::array<int, 3>{191, 26, 26}));
  EXPECT_EQ(at(c, 2, 30), (std::array<int, 3>{0, 0, 0}));
}

}  // namespace
}  // namespace fenra
