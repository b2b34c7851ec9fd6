/*
 * Tests tooltip handling: the overlay id that is derived from a name, promotion of a pending
 * tooltip once its show time is reached, bubble size and position at window edges, and the overlay
 * description built for the current tooltip. Promotion reads time through the app's replaceable
 * clock, and building the overlay reads the current tooltip together with the surface it is
 * anchored to.
 */
#include "overlays/tooltips.h"

#include <gtest/gtest.h>

#include <chrono>

#include "app_state/app_data.h"
#include "canvas/text_scale.h"

namespace fenra {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TEST(TooltipId, IsSipHash13OfTheNameWithATerminatorByte) {
  // Reference values: SipHash-1-3 with zero keys over the name and 0xFF, low 32 bits.
  EXPECT_EQ(named_surface_id(""), 600129007);
  EXPECT_EQ(named_surface_id("abcdefg"), -1123579159);
  EXPECT_EQ(named_surface_id("abcdefgh"), -1476826090);
  EXPECT_EQ(tooltip_overlay_id().value, 2035763834);
}

TEST(TooltipPromotion, WaitsForTheShowTimeWithAnInjectedClock) {
  const Clock::time_point t0{};
  struct Case {
    const char* name;
    milliseconds now_after_arming;
    bool promoted;
  };
  const std::vector<Case> cases = {
      {"before the delay", milliseconds(599), false},
      {"exactly at the show time", milliseconds(600), true},
      {"after the delay", milliseconds(900), true},
  };
  for (const auto& c : cases) {
    AppData app;
    // The clock returns a fixed offset from t0, so the boundary at exactly 600 ms is checked
    // without waiting.
    app.timers.now = [&] { return t0 + c.now_after_arming; };
    app.own_overlays.pending_tooltip =
        Tooltip{"Scan", SurfaceId::main(), t0 + milliseconds(600), 7, Rect{1, 2, 3, 4}};
    app.own_overlays.current_tooltip =
        Tooltip{"old", SurfaceId::main(), std::nullopt, std::nullopt, Rect{}};
    // All three flags start false, so the checks below show that promotion alone sets them.
    app.own_overlays.dirty = false;
    app.surfaces.main.needs_redraw = false;
    app.surfaces.main.full_damage = false;

    // The show time counts as reached when now equals it: 600 ms promotes and 599 ms does not.
    promote_pending_tooltip(app.own_overlays, app.surfaces.main, app.timers.now());

    // On promotion the pending tooltip replaces the current one; otherwise both are left as they
    // were.
    EXPECT_EQ(app.own_overlays.pending_tooltip.has_value(), !c.promoted) << c.name;
    ASSERT_TRUE(app.own_overlays.current_tooltip) << c.name;
    EXPECT_EQ(app.own_overlays.current_tooltip->text, c.promoted ? "Scan" : "old") << c.name;
    EXPECT_EQ(app.own_overlays.dirty, c.promoted) << c.name;
    EXPECT_EQ(app.surfaces.main.needs_redraw, c.promoted) << c.name;
    EXPECT_EQ(app.surfaces.main.full_damage, c.promoted) << c.name;
    if (c.promoted) {
      EXPECT_EQ(app.own_overlays.current_tooltip->rect.width, 3);
      EXPECT_TRUE(app.own_overlays.current_tooltip->anchor.is_main());
    }
  }
}

// The width estimate is 24 + 7.5 per character, held between 40 and 320, and the height is 28,
// both times the scale. The bubble is centred on the widget and placed 6 above it, or 6 below when
// there is no room above, and is kept 4 inside the window edges.
TEST(TooltipPlacement, EstimatesAndEdges) {
  struct Case {
    const char* name;
    Rect widget;
    float scale;
    float window_w, window_h;
    std::size_t chars;
    float x, y, L, H;
  };
  const std::vector<Case> cases = {
      // 24 + 7.5 is below the 40 minimum; the bubble sits above the widget, centred on it.
      {"one character above", {100, 100, 40, 20}, 1, 400, 300, 1, 100, 66, 40, 28},
      // 24 + 60 × 7.5 = 474 is cut to 320, then held inside the window.
      {"long text held to the maximum", {100, 100, 40, 20}, 1, 400, 300, 60, 4, 66, 320, 28},
      {"top edge goes below", {100, 0, 40, 20}, 1, 400, 300, 1, 100, 26, 40, 28},
      {"right edge pushed left", {380, 100, 20, 20}, 1, 400, 300, 1, 356, 66, 40, 28},
      {"narrow window starts at the margin", {0, 100, 20, 20}, 1, 40, 300, 1, 4, 66, 40, 28},
      {"scale two doubles everything", {200, 200, 80, 40}, 2, 400, 300, 1, 200, 132, 80, 56},
  };
  // Both scales get the same value, so these cases do not separate the surface scale from the text
  // scale.
  for (const auto& c : cases) {
    TooltipPlacementInput in;
    in.widget = c.widget;
    in.surface_scale = c.scale;
    in.scale = c.scale;
    in.window_width = c.window_w;
    in.window_height = c.window_h;
    in.characters = c.chars;
    auto g = place_tooltip(in);
    EXPECT_FLOAT_EQ(g.width_estimate, c.L) << c.name;
    EXPECT_FLOAT_EQ(g.height_estimate, c.H) << c.name;
    EXPECT_FLOAT_EQ(g.x, c.x) << c.name;
    EXPECT_FLOAT_EQ(g.y, c.y) << c.name;
  }
}

TEST(TooltipOverlay, DescribesAFullSizeInputTransparentLayerSurface) {
  // The text scale is fixed at 1 so the expected 13 px label size does not depend on another
  // test's setting.
  set_text_scale(1.0f);
  AppData app;
  // With no current tooltip no overlay is built.
  EXPECT_FALSE(build_tooltip_overlay(app.own_overlays, app.surfaces)) << "no tooltip shown";

  app.surfaces.main.width = 400;
  app.surfaces.main.height = 300;
  app.own_overlays.current_tooltip =
      Tooltip{"Go", SurfaceId::main(), std::nullopt, std::nullopt, Rect{100, 100, 40, 20}};
  auto o = build_tooltip_overlay(app.own_overlays, app.surfaces);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->id, tooltip_overlay_id());
  EXPECT_EQ(o->layer, OverlayLayer::Overlay);
  // Anchoring all four edges with zero width and height and an exclusive zone of -1 describes a
  // layer that covers the whole output.
  EXPECT_EQ(o->anchor, (std::array<bool, 4>{true, true, true, true}));
  EXPECT_EQ(o->exclusive_zone, -1);
  EXPECT_FALSE(o->keyboard);
  EXPECT_FALSE(o->anchor_widget);
  ASSERT_TRUE(o->input_region);
  // An empty input region lets pointer input pass through the tooltip layer.
  EXPECT_TRUE(o->input_region->empty());
  EXPECT_EQ(o->width, Length::px(0));
  EXPECT_EQ(o->height, Length::px(0));

  const auto* stack = std::get_if<Element::Stack>(&o->content.kind);
  ASSERT_TRUE(stack);
  ASSERT_EQ(stack->children.size(), 1u);
  // The offset matches placement: "Go" estimates 24 + 15 = 39, raised to 40, so x = 120 − 20 = 100
  // and y = 100 − 28 − 6 = 66.
  EXPECT_FLOAT_EQ(stack->children[0].offset_x, 100);
  EXPECT_FLOAT_EQ(stack->children[0].offset_y, 66);
  const auto* bubble = std::get_if<Element::Container>(&stack->children[0].child->kind);
  ASSERT_TRUE(bubble);
  EXPECT_EQ(bubble->radii, CornerRadii::all(8));
  const auto* text = std::get_if<Element::Text>(&bubble->child->kind);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text, "Go");
  EXPECT_EQ(text->size, Length::px(13));
}

TEST(TooltipOverlay, NoneWhenItsSurfaceIsGone) {
  AppData app;
  app.own_overlays.current_tooltip = Tooltip{"x", SurfaceId::overlay(OverlayId{3}), std::nullopt,
                                             std::nullopt, Rect{0, 0, 10, 10}};
  // The tooltip is anchored to overlay 3, which the fresh app has not created, so no overlay is
  // built.
  EXPECT_FALSE(build_tooltip_overlay(app.own_overlays, app.surfaces));
}

}  // namespace
}  // namespace fenra
