// Opacity on the GLES canvas: every program fades with the canvas opacity exactly as a colour
// of proportionally lower alpha would, and a translucent group of layers, gradients, shadows,
// text and images draws with the same alpha on both canvases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "layout/layout.h"
#include "software_render/software_canvas.h"
#include "fenra/theme.h"
#include "gles_render/gles_canvas.h"
#include "toolkit/gles_render/gles_test_canvas.h"
#include "support/temp_env.h"
#include "theme/active.h"

namespace fenra {
namespace {

std::vector<std::uint8_t> checker_image(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> v(std::size_t{w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      auto* p = &v[(std::size_t{y} * w + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 255 / (w - 1));
      p[1] = static_cast<std::uint8_t>(y * 255 / (h - 1));
      p[2] = 90;
      p[3] = (x / 4 + y / 4) % 2 ? 255 : 160;
    }
  return v;
}

// One drawing operation given the alpha factor it applies to its own colours: drawn with
// canvas opacity k and factor 1 it must leave the pixels that opacity 1 and factor k leave.
struct FadedOp {
  const char* name;
  std::function<void(GlesCanvas&, float)> draw;
};

Color faded(Color c, float k) {
  c.a *= k;
  return c;
}

TEST(GlesOpacity, EveryProgramFadesWithTheCanvasOpacity) {
  const Color blue{0.1f, 0.3f, 0.9f, 1};
  const auto image = std::make_shared<std::vector<std::uint8_t>>(checker_image(16, 16));
  const std::vector<FadedOp> ops = {
      {"fill",
       [&](GlesCanvas& c, float k) {
         c.fill_rounded_rect({8, 8, 48, 32}, faded(blue, k), CornerRadii::all(6));
       }},
      {"stroke",
       [&](GlesCanvas& c, float k) {
         c.stroke_rounded_rect({8, 8, 48, 32}, faded(blue, k), CornerRadii::all(6), 3);
       }},
      {"linear gradient",
       [&](GlesCanvas& c, float k) {
         c.fill_linear_gradient(
             {8, 8, 48, 32},
             {{{faded({1, 0, 0, 1}, k), 0}, {faded({0, 0, 1, 1}, k), 1}}, 90, ColorSpace::Srgb},
             CornerRadii::all(6));
       }},
      {"radial gradient",
       [&](GlesCanvas& c, float k) {
         c.fill_radial_gradient({8, 8, 48, 32},
                                {{{faded({0, 1, 0, 1}, k), 0}, {faded({0, 0, 0, 1}, k), 1}},
                                 0.5f,
                                 0.5f,
                                 0.5f,
                                 ColorSpace::Srgb},
                                {});
       }},
      {"drop shadow",
       [&](GlesCanvas& c, float k) {
         c.draw_shadow({12, 12, 36, 20}, {2, 4, 6, 1, faded({0, 0, 0, 0.8f}, k), BlendMode::Normal},
                       CornerRadii::all(4));
       }},
      {"inset shadow",
       [&](GlesCanvas& c, float k) {
         c.draw_inset_shadow({8, 8, 48, 32},
                             {0, 2, 4, 0, faded({0, 0, 0, 0.9f}, k), BlendMode::Normal},
                             CornerRadii::all(6));
       }},
      {"image",
       [&](GlesCanvas& c, float k) {
         c.draw_image_data(*image, 16, 16, {8, 8, 32, 32}, k);
       }},
      {"text",
       [&](GlesCanvas& c, float k) {
         c.draw_text("Ag", faded({0.2f, 0.1f, 0, 1}, k), 8, 36, 24);
       }},
  };
  for (const auto& op : ops) {
    SCOPED_TRACE(op.name);
    auto by_opacity = make_gles(64, 48);
    REQUIRE_GL(by_opacity);
    auto by_alpha = make_gles(64, 48);
    // Over an opaque grey, so that the blend with what lies beneath shows too.
    for (GlesCanvas* c : {by_opacity.get(), by_alpha.get()}) c->clear({0.6f, 0.6f, 0.6f, 1});
    by_opacity->set_opacity(0.5f);
    op.draw(*by_opacity, 1.0f);
    op.draw(*by_alpha, 0.5f);
    const auto a = by_opacity->read_pixels(), b = by_alpha->read_pixels();
    std::size_t off = 0, first = 0, drawn = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (std::abs(int(a[i]) - int(b[i])) > 2 && off++ == 0) first = i;
      if (i % 4 == 0 && a[i] != 153) ++drawn;
    }
    EXPECT_GT(drawn, 20u) << "the operation drew nothing";
    EXPECT_EQ(off, 0u) << "first at " << (first / 4) % 64 << "," << (first / 4) / 64 << " channel "
                       << first % 4 << ": " << int(a[first]) << " against " << int(b[first]);
  }
}

// ---- a translucent group on both canvases

// The repository's default theme: the card token casts a drop shadow on the GLES canvas.
class TranslucentScene : public ::testing::Test {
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

Element label(std::string t, float size = 16) {
  Element::Text e;
  e.text = std::move(t);
  e.size = Length::px(size);
  e.color = Color{0.1f, 0.1f, 0.12f, 1};
  return Element(std::move(e));
}

Element painted(Paint paint, float height, std::optional<Element> child = std::nullopt) {
  Element::Container c;
  c.background = std::move(paint);
  c.radii = CornerRadii::all(8);
  if (child) {
    c.child = std::move(*child);
  } else {
    Element::Spacer s;
    s.height = Length::px(height);
    s.width = Length::px(200);
    c.child = Element(s);
  }
  return Element(std::move(c));
}

// A gradient whose stops are one colour: the GLES canvas draws it with its gradient program,
// the software canvas as the flat first stop, and both must agree to the byte.
Paint even_gradient(Color c) {
  return Paint{Paint::Linear{{{c, 0}, {c, 1}}, 90, ColorSpace::Srgb}};
}

Paint lake_gradient() {
  return Paint{Paint::Linear{
      {{{0.16f, 0.44f, 0.59f, 1}, 0}, {{0.5f, 0.7f, 0.84f, 1}, 1}}, 90, ColorSpace::Srgb}};
}

struct Framed {
  Element e;
  Element::SlotFrame frame;
};

Element stack_of(std::vector<Framed> parts) {
  Element::Stack s;
  for (auto& p : parts) {
    Element::StackSlot slot;
    slot.child = std::move(p.e);
    slot.frame = p.frame;
    s.children.push_back(std::move(slot));
  }
  return Element(std::move(s));
}

constexpr Element::SlotFrame kEvenBox{10, 40, 120, 40}, kLakeBox{150, 40, 120, 40},
    kCardBox{290, 40, 100, 40}, kImageBox{10, 100, 48, 48}, kScrollBox{80, 100, 300, 64},
    kLayerBox{10, 180, 240, 56};

// At half opacity: a title, a gradient of one colour, a two-colour gradient, a card with its
// drop shadow, an image, a scroll (drawn through a layer) holding text and a gradient, and a
// layer holding the same.
Element translucent_group() {
  auto image = std::make_shared<const std::vector<std::uint8_t>>(checker_image(24, 24));
  Element::Image img;
  img.pixels = image;
  img.pixel_width = img.pixel_height = 24;
  img.explicit_size = std::pair{Length::px(48), Length::px(48)};

  Element::Container card;
  card.surface = "card";
  card.radii = CornerRadii::all(8);
  card.padding_left = card.padding_top = Length::px(8);
  card.child = label("Card");

  auto inner_column = [] {
    Element::Column col;
    col.spacing = Length::px(4);
    col.children.push_back(label("Inside a layer", 14));
    col.children.push_back(painted(even_gradient({0.2f, 0.6f, 0.3f, 1}), 24));
    return Element(std::move(col));
  };
  Element::Scroll scroll;
  scroll.child = inner_column();
  Element::Layer layer;
  layer.child = inner_column();

  std::vector<Framed> parts;
  parts.push_back({label("Translucent group", 18), {10, 6, 300, 28}});
  parts.push_back({painted(even_gradient({0.1f, 0.3f, 0.9f, 1}), 40), kEvenBox});
  parts.push_back({painted(lake_gradient(), 40), kLakeBox});
  parts.push_back({Element(std::move(card)), kCardBox});
  parts.push_back({Element(std::move(img)), kImageBox});
  parts.push_back({Element(std::move(scroll)), kScrollBox});
  parts.push_back({Element(std::move(layer)), kLayerBox});

  Element::Container group;
  group.opacity = 0.5f;
  group.child = stack_of(std::move(parts));
  return Element(std::move(group));
}

bool inside(Element::SlotFrame f, float grow, int x, int y) {
  return x + 0.5f >= f.x - grow && x + 0.5f <= f.x + f.width + grow && y + 0.5f >= f.y - grow &&
         y + 0.5f <= f.y + f.height + grow;
}

struct Comparison {
  std::size_t compared = 0, off = 0;
  double mean = 0;
  std::string first;
};

// Compares premultiplied pixels. Around the card the drop shadow is the GLES canvas's own; over
// the two-colour gradient the colours differ by design (the software canvas paints its first
// stop), so only coverage (alpha) is compared there.
Comparison compare(const std::vector<std::uint8_t>& g, std::span<const std::uint8_t> s,
                   std::uint32_t w, std::uint32_t h) {
  Comparison r;
  double sum = 0;
  std::size_t channels = 0;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const int xi = static_cast<int>(x), yi = static_cast<int>(y);
      if (inside(kCardBox, 8, xi, yi) && !inside(kCardBox, -2, xi, yi)) continue;
      const bool alpha_only = inside(kLakeBox, 2, xi, yi);
      ++r.compared;
      bool off = false;
      for (int k = alpha_only ? 3 : 0; k < 4; ++k) {
        const std::size_t i = (std::size_t{y} * w + x) * 4 + static_cast<std::size_t>(k);
        const int d = std::abs(int(g[i]) - int(s[i]));
        sum += d;
        ++channels;
        if (d > 40) off = true;
      }
      if (off && r.off++ == 0) r.first = std::to_string(x) + "," + std::to_string(y);
    }
  r.mean = channels ? sum / static_cast<double>(channels) : 0;
  return r;
}

TEST_F(TranslucentScene, DrawsWithTheSameAlphaOnBothCanvases) {
  constexpr std::uint32_t W = 400, H = 248;
  auto g = make_gles(W, H);
  REQUIRE_GL(g);
  SoftwareCanvas sw(W, H);
  const Element scene = translucent_group();
  for (Canvas* c : {static_cast<Canvas*>(g.get()), static_cast<Canvas*>(&sw)}) {
    // On a transparent canvas, so that the group's alpha is read back as it is.
    c->clear(Color{0, 0, 0, 0});
    DrawState st;
    draw_layout(scene, *c, Rect{0, 0, static_cast<float>(W), static_cast<float>(H)}, st, 0);
  }
  const auto gp = g->read_pixels();
  const auto sp = sw.pixels();
  auto alpha = [&](auto& px, int x, int y) { return int(px[(std::size_t(y) * W + x) * 4 + 3]); };
  // Spot checks in the middle of each part: half opaque on both canvases.
  struct Probe {
    const char* what;
    int x, y;
  };
  for (const Probe& p :
       {Probe{"one-colour gradient", 70, 60}, Probe{"two-colour gradient", 210, 60},
        Probe{"gradient in the scroll", 200, 135}, Probe{"gradient in the layer", 130, 215}}) {
    SCOPED_TRACE(p.what);
    EXPECT_NEAR(alpha(gp, p.x, p.y), 128, 3);
    EXPECT_NEAR(alpha(sp, p.x, p.y), 128, 3);
  }
  const Comparison r = compare(gp, sp, W, H);
  EXPECT_LE(r.mean, 1.0);
  // Anti-aliased edges (a 2-pixel band on GLES) and glyph edges may differ; no area may.
  EXPECT_LE(r.off, r.compared / 200) << "first at " << r.first;
}

}  // namespace
}  // namespace fenra
