/*
 * Tests how Length values are turned into pixels and how responsive sizes are computed.
 * resolve_length picks a base from the length's mode, using the two viewport sides, the em size
 * and the scale factor, and then applies the minimum and maximum. The text and responsive helpers
 * work on a LengthViewport: they convert buffer pixels to the logical window, limit the growth by
 * the window's smaller side, and convert back. Spacers pass an absent length through unchanged.
 */
#include "canvas/length_pixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace fenra {
namespace {

struct ResolveCase {
  const char* name;
  Length length;
  float a, b;
  float expected;
};

TEST(LengthResolution, ModesAndBounds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Length crossed = Length::px(10);
  crossed.minimum = 20;
  crossed.maximum = 15;
  Length mode9 = Length::px(3);
  mode9.mode = static_cast<LengthMode>(9);
  // Every case resolves with sides a and b, em 16 and scale 2. Orientation takes its first
  // percentage in portrait or square and its second in landscape, both of the smaller side: 10% of
  // 200 = 20, 10% of 300 = 30, 50% of 200 = 100. em gives 2×16 = 32, and scaled gives 3×2 = 6.
  // Unknown mode 9 is treated like scaled. With crossed bounds the maximum wins (15), and a NaN
  // resolves to the minimum.
  const ResolveCase cases[] = {
      {"pixels", Length::px(10), 100, 200, 10},
      {"percent of width", Length::percent_width(50), 300, 200, 150},
      {"percent of height", Length::percent_height(25), 300, 200, 50},
      {"percent of smaller side", Length::percent_min(10), 300, 200, 20},
      {"percent of larger side", Length::percent_max(10), 300, 200, 30},
      {"orientation portrait", Length::orientation(10, 50), 200, 400, 20},
      {"orientation square uses width", Length::orientation(10, 50), 300, 300, 30},
      {"orientation landscape", Length::orientation(10, 50), 400, 200, 100},
      {"em", Length::em(2), 1, 1, 32},
      {"scaled", Length::scaled(3), 1, 1, 6},
      {"mode above seven is scaled", mode9, 1, 1, 6},
      {"minimum", Length::px(5).with_min(8), 1, 1, 8},
      {"maximum", Length::px(50).with_max(40), 1, 1, 40},
      {"crossed bounds", crossed, 1, 1, 15},
      {"NaN takes the bound", Length::px(nan).clamped(4, 9), 1, 1, 4},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(resolve_length(c.length, c.a, c.b, 16, 2), c.expected) << c.name;
  }
}

// Percentages here apply to the logical width, 800/2 = 400, so 10% gives 40, and a text scale of
// 1.5 gives 60. A scale of 0 acts as 1 (80). The viewport's fourth field, 3, is the factor applied
// to scaled lengths: 2×3 = 6.
TEST(LengthResolution, TextLengthsUseTheLogicalViewportAndTextScale) {
  const LengthViewport scaled{800, 400, 2, std::nullopt};
  EXPECT_FLOAT_EQ(resolve_text_length(scaled, Length::percent_width(10), 1.0f), 40);
  EXPECT_FLOAT_EQ(resolve_text_length(scaled, Length::percent_width(10), 1.5f), 60);
  const LengthViewport zero_scale{800, 400, 0, std::nullopt};
  EXPECT_FLOAT_EQ(resolve_text_length(zero_scale, Length::percent_width(10), 1.0f), 80);
  const LengthViewport dense{100, 100, 1, 3.0f};
  EXPECT_FLOAT_EQ(resolve_length(dense, Length::scaled(2)), 6);
}

struct ResponsiveCase {
  float w, h, base, expected;
};

// The expected results equal the base times 1.5, 1 or 0.7, depending on the smaller side. A
// negative base gets the same factor, so -10 becomes -7.
TEST(ResponsiveSizes, ScaleWithTheSmallerSideWithinBounds) {
  const ResponsiveCase cases[] = {
      {1080, 2400, 48, 72}, {412, 900, 48, 48},  {200, 200, 48, 33.6f},
      {412, 412, -10, -10}, {100, 100, -10, -7},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(responsive_size(LengthViewport{c.w, c.h, 1, std::nullopt}, c.base), c.expected,
                1e-4)
        << c.w << "x" << c.h << " base " << c.base;
  }
}

// At a buffer scale a built-in size is the logical window's, in buffer pixels: a row beside
// text drawn twice as large is twice as tall.
TEST(ResponsiveSizes, AtABufferScaleFollowTheLogicalWindow) {
  struct Case {
    float w, h, scale, base, expected;
  };
  // 824x1830 at scale 2 is logically 412 wide, giving the base 56, which doubles to 112. The same
  // buffer at scale 1 gets the capped factor 1.5, giving 84. 2560x1600 at 2 is logically 1280x800,
  // giving 84×2 = 168. A scale of 0 yields a result just under the base.
  const Case cases[] = {
      {824, 1830, 2, 56, 112},  {2560, 1600, 2, 56, 168}, {824, 1830, 1, 56, 84},
      {1236, 2700, 3, 48, 144}, {400, 400, 0, 48, 46.6f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(responsive_size(LengthViewport{c.w, c.h, c.scale, std::nullopt}, c.base),
                c.expected, 1e-2)
        << c.w << "x" << c.h << " at " << c.scale << " base " << c.base;
}

// The text scale multiplies after the bounds: 16 capped at 24 on the large window, times 1.25,
// gives 30, which is above the cap.
TEST(ResponsiveSizes, FontSizesFollowTheTextScaleAfterTheBounds) {
  const LengthViewport vp{824, 1600, 2, std::nullopt};
  EXPECT_FLOAT_EQ(responsive_font_size(vp, 16, 1.0f), 16);
  EXPECT_FLOAT_EQ(responsive_font_size(vp, 16, 1.5f), 24);
  const LengthViewport big{2000, 2000, 1, std::nullopt};
  EXPECT_FLOAT_EQ(responsive_font_size(big, 16, 1.25f), 30);
}

// An absent height yields nullopt rather than 0, and 25% of the 400 width gives 100.
TEST(Spacers, AbsentLengthsStayAbsent) {
  const LengthViewport vp{400, 800, 1, std::nullopt};
  EXPECT_FALSE(spacer_height(std::nullopt, vp).has_value());
  EXPECT_FLOAT_EQ(*spacer_width(Length::percent_width(25), vp), 100);
}

}  // namespace
}  // namespace fenra
