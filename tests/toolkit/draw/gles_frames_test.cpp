// The theme's gradients and shadows as the GLES canvas draws them, and frames on both canvases:
// a partial frame must leave exactly the pixels a full frame of the same state leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "draw/layout.h"
#include "draw/software.h"
#include "draw/surface.h"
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

// ---- frames ----

class SurfacelessSink final : public FramePresenter, public GlesFrameSink {
 public:
  std::vector<std::vector<Rect>> swapped;
  std::optional<Buffer> acquire(std::uint32_t, std::uint32_t) override { return std::nullopt; }
  void present(const std::vector<Rect>&, std::uint32_t, std::uint32_t) override {}
  GlesFrameSink* gles() override { return this; }
  bool begin(std::uint32_t, std::uint32_t) override { return true; }
  std::shared_ptr<Canvas> new_canvas(std::uint32_t w, std::uint32_t h) override {
    const auto* ctx = gl_context();
    return std::make_shared<GlesCanvas>(ctx->gl, ctx->is_gles3, w, h);
  }
  void finish(Canvas&, const std::vector<Rect>& damage, std::uint32_t, std::uint32_t) override {
    swapped.push_back(damage);
  }
};

class MemorySink final : public FramePresenter {
 public:
  std::vector<std::uint8_t> bytes;
  std::optional<Buffer> acquire(std::uint32_t w, std::uint32_t h) override {
    bytes.assign(std::size_t{w} * h * 4, 0);
    return Buffer{std::span<std::uint8_t>(bytes), nullptr};
  }
  void present(const std::vector<Rect>&, std::uint32_t, std::uint32_t) override {}
};

Element label(std::string t) {
  Element::Text e;
  e.text = std::move(t);
  e.color = Color{0.1f, 0.1f, 0.1f, 1};
  return Element(std::move(e));
}

Element labelled_button(std::string t) {
  Element::Button b;
  b.content = std::move(t);
  b.style = ButtonStyle::Secondary;
  b.message = Message::of(1);
  return Element(std::move(b));
}

// Widgets 0 and 2 are buttons on a card with a label between them; widget 4 is a button over
// the overflow of a label whose box is much narrower than its text.
Element hover_scene() {
  Element::Row row;
  row.stretch = true;
  // Far enough from both buttons that the label is not drawn as their neighbour.
  row.spacing = Length::px(40);
  row.children.push_back(labelled_button("One"));
  row.children.push_back(label("between the two"));
  row.children.push_back(labelled_button("Two"));
  Element::Container card;
  card.surface = "card";
  card.radii = CornerRadii::all(12);
  card.padding_left = card.padding_right = card.padding_top = card.padding_bottom = Length::px(8);
  card.child = Element(std::move(row));

  Element::Stack stack;
  auto add = [&](Element e, Element::SlotFrame f) {
    Element::StackSlot s;
    s.child = std::move(e);
    s.frame = f;
    stack.children.push_back(std::move(s));
  };
  add(std::move(card), {10, 10, 380, 64});
  add(label("An overflowing label that runs on"), {10, 110, 40, 24});
  add(labelled_button("Over"), {150, 104, 80, 36});
  return Element(std::move(stack));
}

std::vector<std::uint8_t> pixels_of(Canvas& c) {
  if (c.kind() == CanvasKind::Gles) return static_cast<GlesCanvas&>(c).read_pixels();
  auto s = static_cast<SoftwareCanvas&>(c).pixels();
  return {s.begin(), s.end()};
}

// Hover feedback drawn as partial frames leaves the same pixels as full frames of the same
// state: nothing between two changed widgets, nor text overflowing its box, is lost.
TEST_F(DefaultTheme, PartialFramesEqualFullFramesOverHoverSequencesOnBothCanvases) {
  REQUIRE_GL();
  const Element scene = hover_scene();
  const std::vector<std::vector<std::optional<std::uint64_t>>> sequences = {
      {0, 2, 0, std::nullopt}, {4, std::nullopt, 2, 4, 0}, {2, 4, 2}};
  for (const bool gles : {true, false}) {
    for (const auto& sequence : sequences) {
      SurfacelessSink gles_sink;
      MemorySink memory;
      FramePresenter& presenter = gles ? static_cast<FramePresenter&>(gles_sink) : memory;
      SurfaceFrameInput in;
      in.width = 400;
      in.height = 160;
      in.clear = Color{0.93f, 0.94f, 0.95f, 1};
      in.fallback_theme = false;
      in.force_full = true;
      std::shared_ptr<Canvas> partial_canvas, full_canvas;
      FrameRecord partial, full;
      draw_surface(in, partial_canvas, partial, scene, presenter);
      for (auto hovered : sequence) {
        partial.hovered = hovered;
        in.force_full = false;
        EXPECT_EQ(draw_surface(in, partial_canvas, partial, scene, presenter).outcome,
                  FrameOutcome::Partial);
        full.hovered = hovered;
        in.force_full = true;
        draw_surface(in, full_canvas, full, scene, presenter);
        const auto a = pixels_of(*partial_canvas), b = pixels_of(*full_canvas);
        std::size_t diff = 0, first = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
          if (std::abs(int(a[i]) - int(b[i])) > 1 && diff++ == 0) first = i;
        // Each canvas reports its own first loss.
        EXPECT_EQ(diff, 0u) << (gles ? "GLES" : "software") << ", hovering "
                            << (hovered ? std::to_string(*hovered) : "nothing") << ": first at "
                            << (first / 4) % 400 << "," << (first / 4) / 400;
        if (diff != 0) break;
      }
    }
  }
}

// The GLES canvas copies its whole frame onto the window, so a full frame damages all of it
// even when only hover feedback changed.
TEST_F(DefaultTheme, GlesFullFramesDamageTheWholeSurface) {
  REQUIRE_GL();
  SurfacelessSink sink;
  SurfaceFrameInput in;
  in.width = 400;
  in.height = 160;
  in.clear = Color{1, 1, 1, 1};
  in.fallback_theme = false;
  in.force_full = true;
  std::shared_ptr<Canvas> canvas;
  FrameRecord record;
  const Element scene = hover_scene();
  record.hovered = 0;
  draw_surface(in, canvas, record, scene, sink);
  // Redrawn without any change of hover, press or focus: a full frame that is not forced.
  in.force_full = false;
  auto r = draw_surface(in, canvas, record, scene, sink);
  EXPECT_EQ(r.outcome, FrameOutcome::Full);
  EXPECT_TRUE(r.damage.empty());
  ASSERT_EQ(sink.swapped.size(), 2u);
  EXPECT_TRUE(sink.swapped.back().empty());
}

}  // namespace
}  // namespace fenra
