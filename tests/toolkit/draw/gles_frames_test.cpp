// The theme's gradients and shadows as the GLES canvas draws them, and frames on both canvases:
// a partial frame must leave exactly the pixels a full frame of the same state leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "layout/layout.h"
#include "software_render/software_canvas.h"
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

// Draws `scene` through each hover sequence twice: as the partial frames a running window
// draws, and as full frames of the same state; every difference of more than one step in a
// channel fails, each sequence reporting its first loss.
void expect_partial_frames_equal_full_frames(
    const Element& scene, std::uint32_t width, std::uint32_t height, Color clear,
    const std::vector<std::vector<std::optional<std::uint64_t>>>& sequences, bool gles) {
  for (const auto& sequence : sequences) {
    SurfacelessSink gles_sink;
    MemorySink memory;
    FramePresenter& presenter = gles ? static_cast<FramePresenter&>(gles_sink) : memory;
    SurfaceFrameInput in;
    in.width = width;
    in.height = height;
    in.clear = clear;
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
      EXPECT_EQ(diff, 0u) << (gles ? "GLES" : "software") << ", hovering "
                          << (hovered ? std::to_string(*hovered) : "nothing") << ": first at "
                          << (first / 4) % width << "," << (first / 4) / width;
      if (diff != 0) break;
    }
  }
}

// Hover feedback drawn as partial frames leaves the same pixels as full frames of the same
// state: nothing between two changed widgets, nor text overflowing its box, is lost.
TEST_F(DefaultTheme, PartialFramesEqualFullFramesOverHoverSequencesOnBothCanvases) {
  REQUIRE_GL();
  const Element scene = hover_scene();
  const std::vector<std::vector<std::optional<std::uint64_t>>> sequences = {
      {0, 2, 0, std::nullopt}, {4, std::nullopt, 2, 4, 0}, {2, 4, 2}};
  for (const bool gles : {true, false})
    expect_partial_frames_equal_full_frames(scene, 400, 160, Color{0.93f, 0.94f, 0.95f, 1},
                                            sequences, gles);
}

Element list_row(std::string title) {
  Element::ListItem item;
  item.title = std::move(title);
  item.message = Message::of(1);
  return Element(std::move(item));
}

// A list in a scroll view that starts `top` pixels down the window, its last visible row cut by
// the scroll's bottom edge: widget 1 is the scroll, rows are widgets 2 and on.
Element scrolled_list(float top) {
  Element::Column rows;
  for (int i = 0; i < 12; ++i) rows.children.push_back(list_row("Row " + std::to_string(i)));
  Element::Scroll scroll;
  scroll.child = Element(std::move(rows));
  Element::Spacer heading;
  heading.height = Length::px(top);
  Element::Column page;
  page.children.push_back(Element(std::move(heading)));
  page.children.push_back(Element(std::move(scroll)));
  return Element(std::move(page));
}

// Hovering the rows of a scrolled list, also at a fractional position and down to the row the
// scroll's edge cuts, leaves nothing of the earlier hover behind on either canvas.
TEST_F(DefaultTheme, HoverOverAScrolledListLeavesNothingBehindAtAnyPosition) {
  REQUIRE_GL();
  // Rows are about 41 px high in a 300-px window: rows 2 to 8 show, the last one cut.
  const std::vector<std::vector<std::optional<std::uint64_t>>> sequences = {
      {8, 7, 8, std::nullopt, 8}, {2, 3, 4, 5, 6, 7, 8, 7, 6}};
  for (const float top : {40.0f, 40.5f, 40.25f, 39.75f})
    for (const bool gles : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "list at y = " << top);
      expect_partial_frames_equal_full_frames(scrolled_list(top), 400, 300,
                                              Color{0.93f, 0.94f, 0.95f, 1}, sequences, gles);
    }
}

// A theme whose card and slider track cast a shadow wider than the slack drawn around every
// widget: buttons 30 px from them repaint, when hovered, the part of the shadow that falls in
// their area.
TEST_F(DefaultTheme, ThemeShadowsWiderThanTheSlackSurviveHoverFrames) {
  REQUIRE_GL();
  {
    talvio::test::ScopedEnv dir("FENRA_THEMES_DIR", std::string(TALVIO_SOURCE_DIR) + "/themes");
    auto theme = load_theme("default");
    ASSERT_TRUE(theme.ok());
    Theme t = std::move(theme.value());
    const Shadow wide{0, 0, 28, 4, Color{0, 0, 0, 0.5f}};
    t.light.slots["card-shadow"] = Slot{Slot::Shadows{{wide}, {}}};
    auto& track = std::get<Slot::Surface>(t.light.slots.at("surface-slider-track").v);
    track.shadows = ShadowsRef{ShadowsRef::List{{wide}}};
    set_active_theme(std::move(t));
    set_dark(false);
  }
  Element::Stack stack;
  auto add = [&](Element e, Element::SlotFrame f) {
    Element::StackSlot s;
    s.child = std::move(e);
    s.frame = f;
    stack.children.push_back(std::move(s));
  };
  Element::Container card;
  card.surface = "card";
  card.radii = CornerRadii::all(12);
  card.child = Element(Element::Spacer{});
  add(std::move(card), {40, 40, 150, 120});
  add(labelled_button("Near"), {220, 60, 120, 40});
  add(labelled_button("Far"), {220, 140, 120, 40});
  // A slider whose track casts the same shadow, beside a third button.
  add(themed_slider(0.5f), {40, 215, 150, 30});
  add(labelled_button("Low"), {220, 210, 120, 40});
  const Element scene(std::move(stack));
  // The card's spacer is widget 0; the buttons are 1, 2 and 4, the slider 3.
  const std::vector<std::vector<std::optional<std::uint64_t>>> sequences = {
      {1, 2, std::nullopt, 1}, {2, 1, 2}, {4, std::nullopt, 4, 2}};
  for (const bool gles : {true, false})
    expect_partial_frames_equal_full_frames(scene, 400, 270, Color{0.93f, 0.94f, 0.95f, 1},
                                            sequences, gles);
}

// A translucent page colour is laid down once per frame: hover frames replace it inside their
// damage instead of laying it over what the last frame left there.
TEST_F(DefaultTheme, HoverFramesOnATranslucentPageKeepItsAlpha) {
  REQUIRE_GL();
  const Element scene = hover_scene();
  // Widget 4 stands on the page itself, with page colour all round it inside its damage.
  const std::vector<std::vector<std::optional<std::uint64_t>>> sequences = {
      {4, std::nullopt, 4, std::nullopt, 4, 0, 4}};
  for (const bool gles : {true, false})
    expect_partial_frames_equal_full_frames(scene, 400, 160, Color{0.93f, 0.94f, 0.95f, 0.6f},
                                            sequences, gles);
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
