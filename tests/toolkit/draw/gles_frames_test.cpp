// The theme's gradients and shadows as the GLES canvas draws them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "draw/layout.h"
#include "draw/software.h"
#include "fenra/theme.h"
#include "gles_render/gles_canvas.h"
#include "gles_render/surfaceless_gl.h"
#include "support/temp_env.h"
#include "theme/active.h"

namespace fenra {
namespace {

const SurfacelessGl* gl_context() {
  std::string why;
  return surfaceless_gl(&why);
}

#define REQUIRE_GL() \
  if (!gl_context()) GTEST_SKIP() << "no surfaceless OpenGL ES context here";

// The repository's default theme, with its slider gradient, track inset and card shadow.
class DefaultTheme : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_active_theme_for_tests();
    talvio::test::ScopedEnv dir("FENRA_THEMES_DIR", std::string(TALVIO_SOURCE_DIR) + "/themes");
    auto theme = load_theme("default");
    ASSERT_TRUE(theme.ok());
    set_active_theme(std::move(theme.value()));
    set_dark(false);
  }
  void TearDown() override { reset_active_theme_for_tests(); }
};

struct Px {
  int r, g, b, a;
};

Px pixel(Canvas& c, int x, int y) {
  std::vector<std::uint8_t> px;
  if (c.kind() == CanvasKind::Gles) {
    px = static_cast<GlesCanvas&>(c).read_pixels();
  } else {
    auto s = static_cast<SoftwareCanvas&>(c).pixels();
    px.assign(s.begin(), s.end());
  }
  const std::size_t i = (static_cast<std::size_t>(y) * c.width() + static_cast<std::size_t>(x)) * 4;
  return {px[i], px[i + 1], px[i + 2], px[i + 3]};
}

std::unique_ptr<Canvas> make_canvas(CanvasKind kind, std::uint32_t w, std::uint32_t h) {
  if (kind == CanvasKind::Gles) {
    const auto* ctx = gl_context();
    return std::make_unique<GlesCanvas>(ctx->gl, ctx->is_gles3, w, h);
  }
  return std::make_unique<SoftwareCanvas>(w, h);
}

void draw_on(Canvas& c, const Element& e) {
  c.clear(Color{1, 1, 1, 1});
  DrawState st;
  draw_layout(e, c, Rect{0, 0, static_cast<float>(c.width()), static_cast<float>(c.height())}, st,
              0);
}

Element themed_slider(float value) {
  Element::Slider s;
  s.track_token = "surface-slider-track";
  s.fill_token = "surface-slider-fill";
  s.value = value;
  return Element(std::move(s));
}

// The slider fill runs from the theme's lake colour to its softer tint on the GLES canvas; the
// software canvas paints the first stop only.
TEST_F(DefaultTheme, SliderFillGradientShowsOnGlesAndIsItsFirstStopInSoftware) {
  REQUIRE_GL();
  for (auto kind : {CanvasKind::Gles, CanvasKind::Software}) {
    // At the 412-px reference size: track from x = 12 to 400, rows 201 to 211.
    auto c = make_canvas(kind, 412, 412);
    draw_on(*c, themed_slider(1));
    const Px left = pixel(*c, 30, 206), right = pixel(*c, 350, 206);
    EXPECT_NEAR(left.r, 0x2A, 12) << c->kind_name();
    if (kind == CanvasKind::Gles)
      EXPECT_GT(right.r - left.r, 50) << "the fill keeps one colour";
    else
      EXPECT_NEAR(right.r, left.r, 2);
  }
}

// The track's inset shadow darkens the inside of the track along an edge on the GLES canvas;
// the software canvas draws the plain fill.
TEST_F(DefaultTheme, SliderTrackInsetShadowShowsOnGlesOnly) {
  REQUIRE_GL();
  int darkest[2] = {255, 255}, lightest[2] = {0, 0};
  for (auto kind : {CanvasKind::Gles, CanvasKind::Software}) {
    // At the 412-px reference size the track covers rows 201 to 211; its inner rows, away
    // from the anti-aliased edges.
    auto c = make_canvas(kind, 412, 412);
    draw_on(*c, themed_slider(0));
    const int k = kind == CanvasKind::Gles ? 0 : 1;
    for (int y = 203; y <= 209; ++y) {
      darkest[k] = std::min(darkest[k], pixel(*c, 200, y).g);
      lightest[k] = std::max(lightest[k], pixel(*c, 200, y).g);
    }
  }
  EXPECT_EQ(darkest[1], lightest[1]) << "the software track is one colour";
  EXPECT_LT(darkest[0] + 4, darkest[1]) << "no inset shadow";
}

// A container with the card token casts the token's drop shadow below it on the GLES canvas.
TEST_F(DefaultTheme, CardTokenCastsItsShadowOnGles) {
  REQUIRE_GL();
  Element::Container card;
  card.surface = "card";
  card.radii = CornerRadii::all(8);
  card.child = Element(Element::Spacer{});
  Element::StackSlot slot;
  slot.child = Element(std::move(card));
  slot.frame = Element::SlotFrame{20, 20, 160, 60};
  Element::Stack stack;
  stack.children.push_back(std::move(slot));
  const Element tree(std::move(stack));
  for (auto kind : {CanvasKind::Gles, CanvasKind::Software}) {
    auto c = make_canvas(kind, 200, 100);
    c->clear(Color{0.8f, 0.8f, 0.8f, 1});
    DrawState st;
    draw_layout(tree, *c, Rect{0, 0, 200, 100}, st, 0);
    const Px below = pixel(*c, 100, 81), away = pixel(*c, 100, 95);
    EXPECT_EQ(pixel(*c, 100, 50).r, 255) << c->kind_name();
    if (kind == CanvasKind::Gles)
      EXPECT_LT(below.r + 3, away.r) << "no drop shadow under the card";
    else
      EXPECT_EQ(below.r, away.r);
  }
}

}  // namespace
}  // namespace fenra
