#include "gles_render/gles_canvas.h"

#include <EGL/egl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "draw/chrome.h"
#include "software_render/software_canvas.h"
#include "toolkit/gles_render/gles_test_canvas.h"

namespace fenra {
namespace {

std::array<int, 4> at(const std::vector<std::uint8_t>& px, std::uint32_t w, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)) * 4;
  return {px[i], px[i + 1], px[i + 2], px[i + 3]};
}

void expect_near_px(std::array<int, 4> got, std::array<int, 4> want, int tol) {
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], tol) << "channel " << c;
}

TEST(GlesCanvas, NewCanvasReadsBackTransparent) {
  auto c = make_gles(32, 16);
  REQUIRE_GL(c);
  const auto px = c->read_pixels();
  for (auto b : px) ASSERT_EQ(b, 0);
}

// The same scene on both canvases must agree except along anti-aliased edges, where the
// GLES fragment stage uses a wider band than the software rasteriser.
struct Scene {
  const char* name;
  std::function<void(Canvas&)> draw;
  double max_mean_error;
};

std::vector<std::uint8_t> rgba_image(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> v(std::size_t{w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      auto* p = &v[(std::size_t{y} * w + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 255 / (w - 1));
      p[1] = static_cast<std::uint8_t>(y * 255 / (h - 1));
      p[2] = 90;
      p[3] = static_cast<std::uint8_t>((x + y) % 2 ? 255 : 128);
    }
  return v;
}

TEST(GlesCanvas, ScenesMatchTheSoftwareCanvas) {
  const Color page{0.95f, 0.95f, 0.96f, 1};
  const std::vector<Scene> scenes = {
      {"rounded cards",
       [&](Canvas& c) {
         c.clear(page);
         c.fill_rounded_rect({10, 10, 120, 60}, {0.2f, 0.4f, 0.9f, 1}, CornerRadii::all(12));
         c.fill_rounded_rect({40, 40, 100, 50}, {0.9f, 0.1f, 0.1f, 0.5f}, CornerRadii::all(6));
         c.stroke_rounded_rect({150, 20, 80, 60}, {0, 0, 0, 1}, CornerRadii::all(10), 2);
       },
       2.0},
      {"lines",
       [&](Canvas& c) {
         c.clear(page);
         c.draw_line({0, 0, 0, 1}, 10, 50, 230, 50, 1);
         c.draw_line({0, 0, 0, 1}, 120, 5, 120, 95, 2);
       },
       2.0},
      {"image",
       [&](Canvas& c) {
         c.clear(page);
         const auto img = rgba_image(16, 16);
         c.draw_image_data(img, 16, 16, {20, 20, 16, 16}, 1.0f);
       },
       1.0},
      {"text",
       [&](Canvas& c) {
         c.clear(page);
         c.draw_text("Wi-Fi and Bluetooth", {0.1f, 0.1f, 0.1f, 1}, 10, 40, 16);
         c.draw_text("Settings", {0.2f, 0.3f, 0.8f, 1}, 10, 80, 22);
       },
       2.0},
      {"title bar and fallback notice",
       [&](Canvas& c) {
         c.clear(page);
         draw_title_bar(c, "Settings", 240, 36, 1);
         c.set_clip_rects({{0, 40, 240, 60}});
         c.clear_clip();
         draw_fallback_notice_if(c, 240, 1, true);
       },
       2.0},
      {"clipped",
       [&](Canvas& c) {
         c.clear(page);
         c.set_clip_rects({{20, 20, 100, 40}});
         c.fill_rounded_rect({0, 0, 240, 100}, {0.1f, 0.6f, 0.2f, 1}, {});
         c.clear_clip();
       },
       1.0},
  };
  for (const auto& s : scenes) {
    SCOPED_TRACE(s.name);
    auto g = make_gles(240, 100);
    REQUIRE_GL(g);
    SoftwareCanvas sw(240, 100);
    s.draw(*g);
    s.draw(sw);
    const auto a = g->read_pixels();
    const auto b = sw.pixels();
    ASSERT_EQ(a.size(), b.size());
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    EXPECT_LE(sum / static_cast<double>(a.size()), s.max_mean_error);
  }
}

TEST(GlesCanvas, TitleBarCloseButtonAndSeparatorLandOnTheirPixels) {
  auto c = make_gles(360, 40);
  REQUIRE_GL(c);
  const Rect close = draw_title_bar(*c, "", 360, 36, 1);
  EXPECT_EQ(close, (Rect{324, 4, 28, 28}));
  const auto px = c->read_pixels();
  // Bar colour (0.15, 0.15, 0.18) inside the bar, away from the button.
  expect_near_px(at(px, 360, 100, 20), {38, 38, 46, 255}, 1);
  // The separator lightens row 35 (seen unpremultiplied: the bar's edge band softens its alpha).
  const auto sep = at(px, 360, 100, 35);
  ASSERT_GT(sep[3], 0);
  EXPECT_GT(sep[0] * 255 / sep[3], 60);
  // Below the bar nothing is drawn.
  expect_near_px(at(px, 360, 100, 37), {0, 0, 0, 0}, 0);
  // The cross's centre is white.
  expect_near_px(at(px, 360, 338, 18), {255, 255, 255, 255}, 2);
}

TEST(GlesCanvas, InsetShadowDarkensTheEdgesInsideTheShape) {
  const std::vector<BlendMode> blends = {BlendMode::Normal, BlendMode::PlusLighter,
                                         BlendMode::Overlay, BlendMode::Multiply,
                                         BlendMode::Screen};
  for (auto blend : blends) {
    SCOPED_TRACE(static_cast<int>(blend));
    auto c = make_gles(64, 64);
    REQUIRE_GL(c);
    c->clear({0.5f, 0.5f, 0.5f, 1});
    const auto before = c->read_pixels();
    c->draw_inset_shadow({8, 8, 48, 48}, {0, 0, 4, 0, {0, 0, 0, 1}, blend}, {});
    const auto px = c->read_pixels();
    // Deep inside and outside the shape nothing changes.
    expect_near_px(at(px, 64, 32, 32), at(before, 64, 32, 32), 1);
    expect_near_px(at(px, 64, 2, 2), at(before, 64, 2, 2), 0);
    // Just inside the edge the shadow shows, except where the blend makes black a no-op.
    const bool visible = blend != BlendMode::PlusLighter && blend != BlendMode::Screen;
    if (visible) {
      EXPECT_LT(at(px, 64, 10, 32)[0], 100);
    }
    // Blending is back to premultiplied source-over afterwards.
    c->fill_rounded_rect({20, 20, 24, 24}, {1, 0, 0, 0.5f}, {});
    expect_near_px(at(c->read_pixels(), 64, 32, 32), {191, 64, 64, 255}, 2);
  }
}

TEST(GlesCanvas, OverlayInsetShadowOutsideTheCanvasStillDraws) {
  auto c = make_gles(16, 16);
  REQUIRE_GL(c);
  c->draw_inset_shadow({100, 100, 10, 10}, {0, 0, 2, 0, {0, 0, 0, 1}, BlendMode::Overlay}, {});
  for (auto b : c->read_pixels()) ASSERT_EQ(b, 0);
}

TEST(GlesCanvas, LinearGradientRunsAlongItsAngle) {
  struct Case {
    float angle;
    std::array<int, 2> first_px, last_px;
  };
  // Red first stop, blue last; probes one pixel inside the starting and ending edges.
  const std::vector<Case> cases = {
      {0, {32, 9}, {32, 54}}, {90, {9, 32}, {54, 32}}, {180, {32, 54}, {32, 9}}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.angle);
    auto c = make_gles(64, 64);
    REQUIRE_GL(c);
    Paint::Linear lin{{{{1, 0, 0, 1}, 0}, {{0, 0, 1, 1}, 1}}, k.angle, ColorSpace::Srgb};
    c->fill_linear_gradient({8, 8, 48, 48}, lin, {});
    const auto px = c->read_pixels();
    const auto a = at(px, 64, k.first_px[0], k.first_px[1]);
    const auto b = at(px, 64, k.last_px[0], k.last_px[1]);
    EXPECT_GT(a[0], 230);
    EXPECT_LT(a[2], 25);
    EXPECT_GT(b[2], 230);
    EXPECT_LT(b[0], 25);
  }
}

TEST(GlesCanvas, RadialGradientCentreTakesTheFirstStop) {
  auto c = make_gles(64, 64);
  REQUIRE_GL(c);
  Paint::Radial rad{{{{0, 1, 0, 1}, 0}, {{0, 0, 0, 1}, 1}}, 0.5f, 0.5f, 0.5f, ColorSpace::Srgb};
  c->fill_radial_gradient({0, 0, 64, 64}, rad, {});
  const auto px = c->read_pixels();
  EXPECT_GT(at(px, 64, 32, 32)[1], 240);
  EXPECT_LT(at(px, 64, 1, 32)[1], 20);
}

TEST(GlesCanvas, ClipIsTheBoundingBoxOfItsRectangles) {
  auto c = make_gles(64, 64);
  REQUIRE_GL(c);
  c->set_clip_rects({{10, 10, 5, 5}, {40, 40, 5, 5}});
  EXPECT_EQ(c->clip_rects(), (std::vector<Rect>{{10, 10, 35, 35}}));
  c->fill_rounded_rect({-5, -5, 80, 80}, {1, 0, 0, 1}, {});
  c->clear_clip();
  const auto px = c->read_pixels();
  expect_near_px(at(px, 64, 10, 10), {255, 0, 0, 255}, 0);
  expect_near_px(at(px, 64, 25, 25), {255, 0, 0, 255}, 0);  // the gap between them
  expect_near_px(at(px, 64, 44, 44), {255, 0, 0, 255}, 0);
  expect_near_px(at(px, 64, 9, 10), {0, 0, 0, 0}, 0);
  expect_near_px(at(px, 64, 10, 9), {0, 0, 0, 0}, 0);
  expect_near_px(at(px, 64, 45, 44), {0, 0, 0, 0}, 0);
  expect_near_px(at(px, 64, 44, 45), {0, 0, 0, 0}, 0);
}

TEST(GlesCanvas, ClipOutsideTheCanvasLetsNothingThrough) {
  auto c = make_gles(32, 32);
  REQUIRE_GL(c);
  c->set_clip_rects({{100, 100, 10, 10}});
  EXPECT_EQ(c->clip_rects(), (std::vector<Rect>{{0, 0, 0, 0}}));
  c->fill_rounded_rect({0, 0, 32, 32}, {1, 1, 1, 1}, {});
  for (auto b : c->read_pixels()) ASSERT_EQ(b, 0);
}

TEST(GlesCanvas, QuadsTouchingTheScissorAreCulled) {
  const Rect scissor{10, 10, 10, 10};
  EXPECT_FALSE(quad_overlaps({-1, -1, 11, 11}, scissor));  // fill of (0, 0, 9, 9) grown by 1
  EXPECT_TRUE(quad_overlaps({-1, -1, 11.5f, 11.5f}, scissor));
  EXPECT_FALSE(quad_overlaps({NAN, 0, 5, 5}, scissor));
}

TEST(GlesCanvas, RoundedCornersAreCutAndCentresFilled) {
  auto c = make_gles(64, 64);
  REQUIRE_GL(c);
  c->fill_rounded_rect({8, 8, 48, 48}, {0, 0, 1, 1}, {16, 0, 16, 0});
  const auto px = c->read_pixels();
  expect_near_px(at(px, 64, 8, 8), {0, 0, 0, 0}, 0);  // top-left rounded
  // The square corner keeps its corner pixel, softened by the 2-pixel edge band.
  expect_near_px(at(px, 64, 55, 8), {0, 0, 215, 215}, 2);
  expect_near_px(at(px, 64, 54, 9), {0, 0, 255, 255}, 0);
  expect_near_px(at(px, 64, 55, 55), {0, 0, 0, 0}, 0);  // bottom-right rounded
  expect_near_px(at(px, 64, 32, 32), {0, 0, 255, 255}, 0);
}

TEST(GlesCanvas, BlendingIsPremultipliedSourceOver) {
  struct Case {
    Color over;
    float opacity;
    std::array<int, 4> want;
  };
  const std::vector<Case> cases = {
      {{1, 0, 0, 0.5f}, 1.0f, {128, 0, 128, 255}},
      {{1, 0, 0, 1.0f}, 0.5f, {128, 0, 128, 255}},
      {{1, 0, 0, 0.0f}, 1.0f, {0, 0, 255, 255}},
  };
  for (const auto& k : cases) {
    auto c = make_gles(16, 16);
    REQUIRE_GL(c);
    c->clear({0, 0, 1, 1});
    c->set_opacity(k.opacity);
    c->fill_rounded_rect({-4, -4, 24, 24}, k.over, {});
    expect_near_px(at(c->read_pixels(), 16, 8, 8), k.want, 1);
  }
}

TEST(GlesCanvas, TextOpacityMultipliesCoverage) {
  auto full = make_gles(120, 40);
  REQUIRE_GL(full);
  auto faded = make_gles(120, 40);
  full->draw_text("H", {1, 1, 1, 1}, 10, 30, 24);
  faded->set_opacity(0.5f);
  faded->draw_text("H", {1, 1, 1, 0.5f}, 10, 30, 24);
  const auto a = full->read_pixels(), b = faded->read_pixels();
  int checked = 0;
  for (std::size_t i = 3; i < a.size(); i += 4)
    if (a[i] == 255) {
      EXPECT_NEAR(b[i], 64, 1);
      ++checked;
    }
  EXPECT_GT(checked, 10);
}

TEST(GlesCanvas, GlyphBitmapsAreSharedWithinATenthOfAPixel) {
  struct Case {
    float second_size;
    float scale;
    std::size_t entries;
  };
  const std::vector<Case> cases = {{14.05f, 1, 1}, {14.1f, 1, 2}, {7.0f, 2, 1}};
  for (const auto& k : cases) {
    auto c = make_gles(64, 32);
    REQUIRE_GL(c);
    c->draw_text("a", {0, 0, 0, 1}, 2, 20, 14);
    c->set_scale(k.scale);
    c->draw_text("a", {0, 0, 0, 1}, 2, 20, k.second_size);
    EXPECT_EQ(c->glyph_cache_size(), k.entries) << k.second_size << " at scale " << k.scale;
  }
}

TEST(GlesCanvas, SpaceIsCachedWithoutAtlasAreaAndStillAdvances) {
  auto c = make_gles(64, 32);
  REQUIRE_GL(c);
  c->draw_text(" ", {0, 0, 0, 1}, 2, 20, 14);
  EXPECT_EQ(c->glyph_cache_size(), 1u);
  for (auto b : c->read_pixels()) ASSERT_EQ(b, 0);
  EXPECT_GT(c->measure_text(" ", 14), 0.0f);
}

TEST(GlesCanvas, EmptyTextDrawsNothingAndMeasuresZero) {
  auto c = make_gles(32, 32);
  REQUIRE_GL(c);
  c->draw_text("", {0, 0, 0, 1}, 0, 20, 16);
  EXPECT_EQ(c->measure_text("", 16), 0.0f);
  EXPECT_EQ(c->glyph_cache_size(), 0u);
  for (auto b : c->read_pixels()) ASSERT_EQ(b, 0);
}

TEST(GlesCanvas, MeasuresLikeTheSoftwareCanvas) {
  auto c = make_gles(32, 32);
  REQUIRE_GL(c);
  SoftwareCanvas sw(32, 32);
  for (const char* t : {"Network", "Bluetooth devices", "Ääkköset"})
    EXPECT_FLOAT_EQ(c->measure_text(t, 16), sw.measure_text(t, 16)) << t;
  c->set_scale(2);
  EXPECT_FLOAT_EQ(c->measure_text("Network", 16), sw.measure_text("Network", 32));
}

TEST(GlesCanvas, SameImageSharesOneTexture) {
  auto c = make_gles(32, 32);
  REQUIRE_GL(c);
  const auto img = rgba_image(8, 8);
  c->draw_image_data(img, 8, 8, {0, 0, 8, 8}, 1);
  c->draw_image_data(img, 8, 8, {10, 10, 8, 8}, 1);
  EXPECT_EQ(c->image_cache_size(), 1u);
  EXPECT_EQ(c->image_cache_bytes(), 8u * 8 * 4);
}

TEST(GlesCanvas, MalformedImageDrawsNothing) {
  auto c = make_gles(16, 16);
  REQUIRE_GL(c);
  std::vector<std::uint8_t> short_data(10, 255);
  c->draw_image_data(short_data, 4, 4, {0, 0, 16, 16}, 1);
  EXPECT_EQ(c->image_cache_size(), 0u);
  for (auto b : c->read_pixels()) ASSERT_EQ(b, 0);
}

TEST(GlesCanvas, LayerBlitFadesItsBottomEdge) {
  auto c = make_gles(32, 32);
  REQUIRE_GL(c);
  auto layer = c->new_layer(16, 16);
  auto* gl = static_cast<GlesCanvas*>(layer.get());
  gl->clear({0, 1, 0, 1});
  c->blit_layer(*layer, 8, 8, 8);
  const auto px = c->read_pixels();
  expect_near_px(at(px, 32, 10, 10), {0, 255, 0, 255}, 0);
  EXPECT_LT(at(px, 32, 10, 23)[3], 40);  // last layer row: nearly transparent
  // Row 19 is 4.5 rows above the layer's bottom edge: 4.5 / 8 of full alpha.
  EXPECT_NEAR(at(px, 32, 10, 19)[3], 143, 2);
  expect_near_px(at(px, 32, 4, 4), {0, 0, 0, 0}, 0);
}

TEST(GlesCanvas, ResizeKeepsTheAtlasAndClearsTheTarget) {
  auto c = make_gles(16, 16);
  REQUIRE_GL(c);
  c->draw_text("ab", {0, 0, 0, 1}, 0, 12, 12);
  const auto cached = c->glyph_cache_size();
  c->resize(40, 20);
  EXPECT_EQ(c->glyph_cache_size(), cached);
  EXPECT_EQ(c->read_pixels().size(), 40u * 20 * 4);
  for (auto b : c->read_pixels()) ASSERT_EQ(b, 0);
}

TEST(GlesCanvas, ScissorBoxFlipsToTheLowerLeftOrigin) {
  EXPECT_EQ(scissor_box({10, 5, 20, 10}, 100), (ScissorBox{10, 85, 20, 10}));
  EXPECT_EQ(scissor_box({0.5f, 0.5f, 3.2f, 3.2f}, 10), (ScissorBox{0, 6, 4, 4}));
}

// Rectangles far outside any target, or not numbers at all, give boxes of saturated figures
// (NaN counting 0), never wrapped ones.
TEST(GlesCanvas, ScissorBoxesOfHugeNanAndNegativeRectanglesSaturate) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kLeast = std::numeric_limits<std::int32_t>::min();
  const struct Case {
    Rect rect;
    std::uint32_t height;
    ScissorBox want;
  } cases[] = {
      {{1e30f, 5, 20, 10}, 100, {kMost, 85, 20, 10}},
      {{-1e30f, 5, 20, 10}, 100, {kLeast, 85, 20, 10}},
      {{10, 1e30f, 20, 10}, 100, {10, 0, 20, 10}},
      {{10, -1e30f, 20, 10}, 100, {10, kMost, 20, 10}},
      {{10, 5, 1e30f, 1e30f}, 100, {10, 0, kMost, kMost}},
      {{10, 5, -1e30f, -1e30f}, 100, {10, kMost, 0, 0}},
      {{kNan, kNan, kNan, kNan}, 100, {0, 100, 0, 0}},
      {{kInf, -kInf, kInf, kNan}, 100, {kMost, kMost, kMost, 0}},
      // y + height passes the 32-bit range only in the sum.
      {{10, 2147483000.0f, 20, 2147483000.0f}, 4000000000u, {10, 0, 20, 2147483008}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(scissor_box(c.rect, c.height), c.want)
        << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x" << c.rect.height;
}

// Sides whose byte count needs more than 64 bits are refused as they are declared, not taken
// for the small count their product wraps round to.
TEST(GlesCanvas, ImageSizesWhoseByteCountWrapsAreRefused) {
  auto c = make_gles(16, 16);
  REQUIRE_GL(c);
  const struct Case {
    std::uint32_t width, height;
    std::size_t bytes;
  } cases[] = {
      {0x80000000u, 0x80000000u, 0},  // 2^31 x 2^31 x 4 wraps to 0
      {0xFFFFFFFFu, 0xFFFFFFFFu, 0},
      {0x40000000u, 0x40000000u, 0},
      {0x80000000u, 1, 0},
      {0, 1, 0},
      {1, 0, 0},
  };
  for (const auto& k : cases) {
    std::vector<std::uint8_t> data(k.bytes, 255);
    c->draw_image_data(data, k.width, k.height, {0, 0, 16, 16}, 1);
    EXPECT_EQ(c->image_cache_size(), 0u) << k.width << "x" << k.height;
    EXPECT_EQ(c->image_cache_bytes(), 0u) << k.width << "x" << k.height;
  }
  for (auto b : c->read_pixels()) ASSERT_EQ(b, 0);
}

// Text sizes that are not numbers, negative or beyond any font draw nothing; the key under
// which their glyphs are kept saturates rather than wrapping into another size's.
TEST(GlesCanvas, TextAtHugeNanAndNegativeSizesDrawsNothing) {
  auto c = make_gles(64, 32);
  REQUIRE_GL(c);
  for (float size :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(), 1e30f, -1e30f, -12.0f, 5e8f, 4.3e8f, 0.0f}) {
    c->draw_text("Ab", {0, 0, 0, 1}, 2, 20, size);
    for (auto b : c->read_pixels()) ASSERT_EQ(b, 0) << "size " << size;
  }
  // An ordinary size still draws afterwards.
  c->draw_text("Ab", {0, 0, 0, 1}, 2, 20, 12);
  std::size_t inked = 0;
  for (auto b : c->read_pixels()) inked += b != 0;
  EXPECT_GT(inked, 0u);
  // Glyphs kept for 51.2 px are not taken for those of a size whose tenths, 2^32 + 512, pass
  // the key's range: that size draws nothing, as every size beyond any font does.
  c->draw_text("Ab", {0, 0, 0, 1}, 2, 20, 51.2f);
  c->clear({0, 0, 0, 0});
  c->draw_text("Ab", {0, 0, 0, 1}, 2, 20, 429496800.0f);
  for (auto b : c->read_pixels()) ASSERT_EQ(b, 0) << "a wrapped size took another's glyphs";
}

// A slanted line whose ends lie far outside the canvas, or at figures that are not numbers,
// draws the part that can show and returns.
TEST(GlesCanvas, SlantedLinesWithFarOrNanEndsDrawOnlyWhatShows) {
  auto c = make_gles(32, 32);
  REQUIRE_GL(c);
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  c->draw_line({1, 0, 0, 1}, -1e7f, -1e7f, 1e7f, 1e7f, 2);
  auto px = c->read_pixels();
  EXPECT_GT(at(px, 32, 16, 16)[3], 200) << "the diagonal through the canvas is drawn";
  EXPECT_EQ(at(px, 32, 28, 4)[3], 0);
  // Ends so far out that their difference swallows the canvas: drawn or not, it returns.
  c->draw_line({1, 0, 0, 1}, -1e30f, -1e30f, 1e30f, 1e30f, 2);
  c->draw_line({1, 0, 0, 1}, 0, 0, 30, 20, 1e30f);
  c->clear({0, 0, 0, 0});
  for (const auto& [x1, y1, x2, y2, w] :
       std::vector<std::array<float, 5>>{{kNan, 0, 10, 10, 2},
                                         {0, 0, 10, 10, kNan},
                                         {0, 0, 10, 10, -3},
                                         {1e30f, 1e30f, 2e30f, 3e30f, 2},
                                         {-1e30f, 5, -2e30f, 9, 2}})
    c->draw_line({1, 0, 0, 1}, x1, y1, x2, y2, w);
  for (auto b : c->read_pixels()) ASSERT_EQ(b, 0);
}

TEST(GlesCanvas, ChangedPixelsOfALargeImageOfTheSameSizeShow) {
  auto c = make_gles(128, 128);
  REQUIRE_GL(c);
  // 128 x 128 is 64 KiB: large enough that a sampled digest would miss the change.
  std::vector<std::uint8_t> img(128 * 128 * 4, 255);
  c->draw_image_data(img, 128, 128, {0, 0, 128, 128}, 1);
  expect_near_px(at(c->read_pixels(), 128, 40, 1), {255, 255, 255, 255}, 0);
  for (int x = 30; x < 50; ++x) {
    auto* p = &img[(std::size_t{1} * 128 + x) * 4];
    p[0] = 0;
    p[1] = 0;
  }
  EXPECT_NE(image_digest(img), image_digest(std::vector<std::uint8_t>(128 * 128 * 4, 255)));
  c->draw_image_data(img, 128, 128, {0, 0, 128, 128}, 1);
  expect_near_px(at(c->read_pixels(), 128, 40, 1), {0, 0, 255, 255}, 0);
  EXPECT_EQ(c->image_cache_size(), 2u);
}

// A scroll inside a translucent container shows its content as faint as the same content
// drawn directly, on either canvas.
TEST(GlesCanvas, LayerInsideATranslucentGroupIsFadedOnce) {
  auto c = make_gles(32, 32);
  REQUIRE_GL(c);
  SoftwareCanvas sw(32, 32);
  for (Canvas* canvas : {static_cast<Canvas*>(c.get()), static_cast<Canvas*>(&sw)}) {
    canvas->set_opacity(0.5f);
    auto layer = canvas->new_layer(16, 16);
    Rect all{0, 0, 16, 16};
    layer->clear_rects(std::span<const Rect>(&all, 1));
    layer->fill_rounded_rect({0, 0, 16, 16}, {0, 0, 1, 1}, {});
    canvas->blit_layer(*layer, 0, 0, 0);
    canvas->fill_rounded_rect({16, 16, 16, 16}, {0, 0, 1, 1}, {});
    canvas->set_opacity(1);
  }
  const auto g = c->read_pixels();
  const auto s = sw.pixels();
  const std::vector<std::uint8_t> spx(s.begin(), s.end());
  EXPECT_NEAR(at(g, 32, 8, 8)[3], 128, 2);
  EXPECT_NEAR(at(g, 32, 8, 8)[3], at(g, 32, 24, 24)[3], 1);
  EXPECT_NEAR(at(spx, 32, 8, 8)[3], at(g, 32, 8, 8)[3], 1);
}

// A rectangle is cleared over the whole pixels it touches, whatever the clip, and the clip set
// before is in force again afterwards.
TEST(GlesCanvas, ClearRectsClearWholePixelsPastTheClipAndKeepIt) {
  auto c = make_gles(16, 16);
  REQUIRE_GL(c);
  c->clear({1, 0, 0, 1});
  c->set_clip_rects({{0, 0, 4, 4}});
  const std::vector<Rect> rects = {{5.2f, 2, 0.4f, 6}, {9, 2, 0, 6}, {12, 12, 3.5f, 0.2f}};
  c->clear_rects(rects);
  EXPECT_EQ(c->clip_rects(), (std::vector<Rect>{{0, 0, 4, 4}}));
  auto px = c->read_pixels();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // A width of 0.4 from x = 5.2 is the whole column 5; a width of 0 clears nothing; a
      // height of 0.2 is one whole row.
      const bool cleared = (x == 5 && y >= 2 && y < 8) || (x >= 12 && x < 16 && y == 12);
      expect_near_px(at(px, 16, x, y),
                     cleared ? std::array<int, 4>{0, 0, 0, 0} : std::array<int, 4>{255, 0, 0, 255},
                     0);
      if (HasFailure()) FAIL() << "at " << x << "," << y;
    }
  c->fill_rounded_rect({-2, -2, 20, 20}, {0, 0, 1, 1}, {});
  px = c->read_pixels();
  expect_near_px(at(px, 16, 1, 1), {0, 0, 255, 255}, 0);
  expect_near_px(at(px, 16, 4, 4), {255, 0, 0, 255}, 0);
  expect_near_px(at(px, 16, 5, 5), {0, 0, 0, 0}, 0);
}

// The window surface a presented frame goes to: a pbuffer of the canvas's size made current
// with the test's context while it lives. Framebuffer 0 is then that pbuffer.
class PbufferWindow {
 public:
  PbufferWindow(std::uint32_t width, std::uint32_t height) {
    lib_ = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!lib_) return;
    auto fn = [&](const char* name) { return dlsym(lib_, name); };
    current_display_ = reinterpret_cast<EGLDisplay (*)()>(fn("eglGetCurrentDisplay"));
    current_context_ = reinterpret_cast<EGLContext (*)()>(fn("eglGetCurrentContext"));
    query_context_ = reinterpret_cast<EGLBoolean (*)(EGLDisplay, EGLContext, EGLint, EGLint*)>(
        fn("eglQueryContext"));
    choose_ =
        reinterpret_cast<EGLBoolean (*)(EGLDisplay, const EGLint*, EGLConfig*, EGLint, EGLint*)>(
            fn("eglChooseConfig"));
    attrib_ = reinterpret_cast<EGLBoolean (*)(EGLDisplay, EGLConfig, EGLint, EGLint*)>(
        fn("eglGetConfigAttrib"));
    create_ = reinterpret_cast<EGLSurface (*)(EGLDisplay, EGLConfig, const EGLint*)>(
        fn("eglCreatePbufferSurface"));
    make_current_ =
        reinterpret_cast<EGLBoolean (*)(EGLDisplay, EGLSurface, EGLSurface, EGLContext)>(
            fn("eglMakeCurrent"));
    destroy_ = reinterpret_cast<EGLBoolean (*)(EGLDisplay, EGLSurface)>(fn("eglDestroySurface"));
    if (!current_display_ || !current_context_ || !query_context_ || !choose_ || !attrib_ ||
        !create_ || !make_current_ || !destroy_)
      return;
    display_ = current_display_();
    context_ = current_context_();
    EGLint id = 0, found = 0;
    if (!query_context_(display_, context_, EGL_CONFIG_ID, &id)) return;
    const EGLint by_id[] = {EGL_CONFIG_ID, id, EGL_NONE};
    EGLConfig config = nullptr;
    if (!choose_(display_, by_id, &config, 1, &found) || found != 1) return;
    for (int i = 0; i < 4; ++i)
      attrib_(display_, config,
              std::array{EGL_RED_SIZE, EGL_GREEN_SIZE, EGL_BLUE_SIZE, EGL_ALPHA_SIZE}[i],
              &bits_[i]);
    const EGLint size[] = {EGL_WIDTH, EGLint(width), EGL_HEIGHT, EGLint(height), EGL_NONE};
    surface_ = create_(display_, config, size);
    if (surface_ == EGL_NO_SURFACE) return;
    ready_ = make_current_(display_, surface_, surface_, context_);
  }
  ~PbufferWindow() {
    if (surface_ == EGL_NO_SURFACE) return;
    make_current_(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
    destroy_(display_, surface_);
  }
  bool ready() const { return ready_; }
  // Byte `value` of channel `c` as the window stores it: none when it has no such channel.
  std::optional<int> stored(int c, int value) const {
    if (bits_[c] <= 0) return std::nullopt;
    if (bits_[c] >= 8) return value;
    const int most = (1 << bits_[c]) - 1;
    return int(std::lround(std::lround(value * most / 255.0) * 255.0 / most));
  }

 private:
  void* lib_ = nullptr;
  EGLDisplay (*current_display_)() = nullptr;
  EGLContext (*current_context_)() = nullptr;
  EGLBoolean (*query_context_)(EGLDisplay, EGLContext, EGLint, EGLint*) = nullptr;
  EGLBoolean (*choose_)(EGLDisplay, const EGLint*, EGLConfig*, EGLint, EGLint*) = nullptr;
  EGLBoolean (*attrib_)(EGLDisplay, EGLConfig, EGLint, EGLint*) = nullptr;
  EGLSurface (*create_)(EGLDisplay, EGLConfig, const EGLint*) = nullptr;
  EGLBoolean (*make_current_)(EGLDisplay, EGLSurface, EGLSurface, EGLContext) = nullptr;
  EGLBoolean (*destroy_)(EGLDisplay, EGLSurface) = nullptr;
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  EGLSurface surface_ = EGL_NO_SURFACE;
  EGLint bits_[4] = {0, 0, 0, 0};
  bool ready_ = false;
};

// Framebuffer 0, top row first.
std::vector<std::uint8_t> window_pixels(const GlesFunctions& gl, std::uint32_t w, std::uint32_t h) {
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  std::vector<std::uint8_t> up(std::size_t{w} * h * 4), out(up.size());
  gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl.ReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE, up.data());
  gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
  const std::size_t row = std::size_t{w} * 4;
  for (std::uint32_t y = 0; y < h; ++y)
    std::memcpy(out.data() + y * row, up.data() + (h - 1 - y) * row, row);
  return out;
}

// Presenting replaces the window's pixels with the frame, alpha included, whatever clip was
// set; afterwards drawing goes on into the canvas's own framebuffer, blended and unclipped.
TEST(GlesCanvas, PresentCopiesTheFrameOntoTheWindowAndDrawingGoesOnBlendedAndUnclipped) {
  auto c = make_gles(32, 16);
  REQUIRE_GL(c);
  PbufferWindow window(32, 16);
  ASSERT_TRUE(window.ready()) << "no pbuffer for the surfaceless context";
  const GlesFunctions& gl = *c->gles_functions();
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl.ClearColor(1, 1, 1, 1);
  gl.Clear(GL_COLOR_BUFFER_BIT);
  c->clear({0, 0, 0, 0});
  c->fill_rounded_rect({-2, -2, 18, 20}, {1, 0, 0, 0.5f}, {});
  c->fill_rounded_rect({16, -2, 18, 20}, {0, 1, 0, 1}, {});
  c->set_clip_rects({{0, 0, 8, 8}});
  const auto frame = c->read_pixels();
  c->present();
  auto shown = window_pixels(gl, 32, 16);
  ASSERT_EQ(shown.size(), frame.size());
  // The window may keep fewer bits per channel than the frame (5, 6 and 5 without alpha
  // here), so each byte is compared as the window stores it.
  for (std::size_t i = 0; i < frame.size(); ++i) {
    if (auto want = window.stored(int(i % 4), frame[i])) {
      ASSERT_NEAR(int(shown[i]), *want, 1) << "byte " << i;
    }
  }
  expect_near_px(at(frame, 32, 4, 12), {128, 0, 0, 128}, 1);

  EXPECT_TRUE(c->clip_rects().empty());
  c->fill_rounded_rect({-2, -2, 36, 20}, {0, 0, 1, 0.5f}, {});
  const auto after = c->read_pixels();
  expect_near_px(at(after, 32, 12, 12), {64, 0, 128, 192}, 2);   // over the translucent red
  expect_near_px(at(after, 32, 24, 12), {0, 128, 128, 255}, 2);  // over the opaque green
  // The window keeps the presented frame until the next present.
  EXPECT_EQ(window_pixels(gl, 32, 16), shown);
}

TEST(GlesCanvasDeathTest, BlittingALayerOfTheOtherKindStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto c = make_gles(16, 16);
  REQUIRE_GL(c);
  SoftwareCanvas layer(4, 4);
  EXPECT_DEATH(c->blit_layer(layer, 0, 0, 0), "not implemented: cross-backend blit not supported");
}

TEST(GlesCanvasDeathTest, ALayerWhoseFramebufferIsIncompleteStopsNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto c = make_gles(16, 16);
  REQUIRE_GL(c);
  // A colour texture of no pixels cannot be rendered into.
  EXPECT_DEATH(c->new_layer(0, 0), "GlesCanvas: sub-FBO incomplete: 0x8cd[0-9a-f]");
}

}  // namespace
}  // namespace fenra
