// Drop and inset shadows: where they fall, how they spread and blur, and that only the GLES
// canvas draws them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "software_render/software_canvas.h"
#include "gles_render/gles_canvas.h"
#include "toolkit/gles_render/gles_test_canvas.h"
#include "widget/draw_widget.h"

namespace fenra {
namespace {

int alpha_at(const std::vector<std::uint8_t>& px, std::uint32_t w, int x, int y) {
  return px[(static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)) * 4 + 3];
}

struct Probe {
  int x, y;
  bool shadowed;
};

// A hard shadow (blur 0) covers the shape moved by its offset and grown by its spread; one
// pixel beyond that edge nothing is left.
TEST(GlesShadow, DropShadowCoversTheShapeMovedByItsOffsetAndGrownByItsSpread) {
  struct Case {
    const char* name;
    Shadow shadow;
    std::vector<Probe> probes;
  };
  // The shape is (40, 40, 40, 20): columns 40..79, rows 40..59.
  const std::vector<Case> cases = {
      {"in place",
       {0, 0, 0, 0, {0, 0, 0, 1}, BlendMode::Normal},
       {{41, 41, true}, {78, 58, true}, {37, 50, false}, {82, 50, false}, {60, 62, false}}},
      {"moved right and down",
       {6, 8, 0, 0, {0, 0, 0, 1}, BlendMode::Normal},
       {{47, 49, true},
        {84, 66, true},
        {43, 50, false},
        {60, 45, false},
        {88, 60, false},
        {60, 70, false}}},
      {"moved left and up",
       {-6, -8, 0, 0, {0, 0, 0, 1}, BlendMode::Normal},
       {{35, 33, true},
        {72, 50, true},
        {31, 40, false},
        {60, 29, false},
        {76, 50, false},
        {60, 54, false}}},
      {"spread",
       {0, 0, 0, 5, {0, 0, 0, 1}, BlendMode::Normal},
       {{36, 36, true},
        {83, 63, true},
        {32, 50, false},
        {60, 32, false},
        {87, 50, false},
        {60, 67, false}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto c = make_gles(128, 100);
    REQUIRE_GL(c);
    c->draw_shadow({40, 40, 40, 20}, k.shadow, {});
    const auto px = c->read_pixels();
    for (const auto& p : k.probes) {
      SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
      if (p.shadowed)
        EXPECT_EQ(alpha_at(px, 128, p.x, p.y), 255);
      else
        EXPECT_LE(alpha_at(px, 128, p.x, p.y), 2);
    }
  }
}

// Blur fades the shadow as a Gaussian of half the blur radius: at distance d outside the edge
// the alpha is exp(-d² / (2 σ²)) with σ = blur / 2.
TEST(GlesShadow, DropShadowBlurFadesAsAGaussianOfHalfTheBlur) {
  auto c = make_gles(160, 100);
  REQUIRE_GL(c);
  c->draw_shadow({40, 30, 60, 40}, {0, 0, 8, 0, {0, 0, 0, 1}, BlendMode::Normal}, {});
  const auto px = c->read_pixels();
  // Right edge at x = 100: pixel x has its centre at distance x + 0.5 - 100.
  EXPECT_EQ(alpha_at(px, 160, 98, 50), 255);
  for (int x : {101, 103, 105, 107, 108}) {
    SCOPED_TRACE(x);
    const float d = static_cast<float>(x) + 0.5f - 100;
    EXPECT_NEAR(alpha_at(px, 160, x, 50), 255 * std::exp(-d * d / 32), 4);
  }
}

TEST(GlesShadow, RoundedShadowCutsItsCorners) {
  auto square = make_gles(100, 100);
  REQUIRE_GL(square);
  auto round = make_gles(100, 100);
  const Shadow s{0, 0, 0, 0, {0, 0, 0, 1}, BlendMode::Normal};
  square->draw_shadow({20, 20, 60, 60}, s, {});
  round->draw_shadow({20, 20, 60, 60}, s, CornerRadii::all(16));
  const auto a = square->read_pixels(), b = round->read_pixels();
  for (auto [x, y] : {std::pair{21, 21}, {78, 21}, {78, 78}, {21, 78}}) {
    EXPECT_EQ(alpha_at(a, 100, x, y), 255);
    EXPECT_EQ(alpha_at(b, 100, x, y), 0);
  }
  EXPECT_EQ(alpha_at(b, 100, 50, 21), 255);
}

// An inset shadow stays inside the shape: a band along its edges as wide as the spread (blur
// 0), none of it outside. An offset moves the unshadowed middle with it, x to the right and,
// unlike a drop shadow's, y upward on the screen: a positive offset leaves the band along the
// left and bottom edges.
TEST(GlesShadow, InsetShadowBandFollowsSpreadAndOffset) {
  struct Case {
    const char* name;
    Shadow shadow;
    // Band width (shadowed rows counted from the edge inward) along top and bottom, and along
    // left and right, on the middle column and row.
    int top, bottom, left, right;
  };
  const std::vector<Case> cases = {
      {"spread 6", {0, 0, 0, 6, {0, 0, 0, 1}, BlendMode::Normal}, 6, 6, 6, 6},
      {"offset y 4", {0, 4, 0, 0, {0, 0, 0, 1}, BlendMode::Normal}, 0, 4, 0, 0},
      {"offset x 4", {4, 0, 0, 0, {0, 0, 0, 1}, BlendMode::Normal}, 0, 0, 4, 0},
      {"offset -4, -4", {-4, -4, 0, 0, {0, 0, 0, 1}, BlendMode::Normal}, 4, 0, 0, 4},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto c = make_gles(96, 96);
    REQUIRE_GL(c);
    c->draw_inset_shadow({16, 16, 64, 64}, k.shadow, {});
    const auto px = c->read_pixels();
    auto band = [&](int x0, int y0, int dx, int dy) {
      int n = 0;
      while (n < 32 && alpha_at(px, 96, x0 + n * dx, y0 + n * dy) > 128) ++n;
      return n;
    };
    // The edge pixels themselves are in the anti-aliased band; count from one pixel inside.
    const int top = band(48, 17, 0, 1), bottom = band(48, 78, 0, -1);
    const int left = band(17, 48, 1, 0), right = band(78, 48, -1, 0);
    // Nothing outside the shape.
    EXPECT_EQ(alpha_at(px, 96, 48, 13), 0);
    EXPECT_EQ(alpha_at(px, 96, 13, 48), 0);
    EXPECT_EQ(alpha_at(px, 96, 48, 48), 0) << "the middle is shadowed";
    EXPECT_NEAR(top, k.top, 1);
    EXPECT_NEAR(bottom, k.bottom, 1);
    EXPECT_NEAR(left, k.left, 1);
    EXPECT_NEAR(right, k.right, 1);
  }
}

// The software canvas has no shadows: the widget drawing's shadow calls leave it untouched.
TEST(GlesShadow, SoftwareCanvasDrawsNoShadows) {
  SoftwareCanvas sw(64, 64);
  sw.clear({0.5f, 0.5f, 0.5f, 1});
  const std::vector<std::uint8_t> before(sw.pixels().begin(), sw.pixels().end());
  const std::vector<Shadow> shadows = {{2, 2, 4, 2, {0, 0, 0, 1}, BlendMode::Normal}};
  draw_outer_shadows(sw, {16, 16, 32, 32}, shadows, CornerRadii::all(4));
  draw_inset_shadows(sw, {16, 16, 32, 32}, shadows, CornerRadii::all(4), false);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), sw.pixels().begin()));
}

}  // namespace
}  // namespace fenra
