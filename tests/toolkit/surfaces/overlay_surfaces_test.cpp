/*
 * Tests overlay surface handling. plan_overlays compares the wanted overlays with the held record
 * ids and yields remove, update and create actions. Size helpers convert between buffer pixels and
 * surface units at a scale. Wire helpers map anchors and layers to layer-shell values and format
 * widget ids. reconcile_overlays applies a plan to AppData, printing one stderr line for each
 * overlay it cannot create because a shell global or an xdg parent is missing, and keeping no
 * record for it.
 */
#include "surfaces/overlay_surfaces.h"

#include <gtest/gtest.h>

#include "overlays/tooltips.h"
#include "run/run_loop.h"
#include "fenra/theme.h"

namespace fenra {
namespace {

using K = OverlayAction::Kind;

// Builds an unanchored overlay on the Overlay layer. The popup and window helpers below start from
// it and change one field.
Overlay layer_overlay(std::int32_t id) {
  Overlay o;
  o.id = OverlayId{id};
  o.layer = OverlayLayer::Overlay;
  return o;
}
Overlay popup_overlay(std::int32_t id) {
  Overlay o = layer_overlay(id);
  // Setting an anchor widget is what makes plan_overlays choose a popup.
  o.anchor_widget = "menu/button";
  return o;
}
Overlay window_overlay(std::int32_t id) {
  Overlay o = layer_overlay(id);
  o.layer = OverlayLayer::Window;
  return o;
}

TEST(OverlayPlan, MatchesRecordsToTheWantedSet) {
  struct Case {
    const char* name;
    std::vector<Overlay> wanted;
    std::vector<OverlayId> existing;
    std::vector<OverlayAction> expected;
  };
  // The third value of an action is the overlay's index in the wanted list, and 0 for removes. In
  // the last case popup 2 is wanted[1], hence 1. That case also lists the remove before the update
  // and the create.
  const std::vector<Case> cases = {
      {"nothing wanted, nothing held", {}, {}, {}},
      {"unwanted records go", {}, {{5}, {7}}, {{K::Remove, {5}, 0}, {K::Remove, {7}, 0}}},
      {"layer overlay is created", {layer_overlay(1)}, {}, {{K::CreateLayer, {1}, 0}}},
      {"anchored overlay becomes a popup, even on the window layer",
       {[] {
         auto o = popup_overlay(2);
         // The anchor wins over the layer: this overlay sits on the Window layer yet is planned as
         // a popup.
         o.layer = OverlayLayer::Window;
         return o;
       }()},
       {},
       {{K::CreatePopup, {2}, 0}}},
      {"window layer makes a window", {window_overlay(3)}, {}, {{K::CreateWindow, {3}, 0}}},
      {"held ones update, others are made, the rest go",
       {layer_overlay(1), popup_overlay(2)},
       {{1}, {9}},
       {{K::Remove, {9}, 0}, {K::Update, {1}, 0}, {K::CreatePopup, {2}, 1}}},
  };
  for (const auto& c : cases) EXPECT_EQ(plan_overlays(c.wanted, c.existing), c.expected) << c.name;
}

TEST(OverlaySizes, LayerWindowAndPopupRequests) {
  // Layer surfaces ask for surface-local units, popups for the buffer size as it is.
  EXPECT_EQ(layer_request_size({200, 100}, 2), (OverlaySize{100, 50}));
  EXPECT_EQ(layer_request_size({0, 0}, 1), (OverlaySize{0, 0}));
  // Traced: 3/2 = 1.5 rounds to 2, and 5/2 = 2.5 rounds to 3.
  EXPECT_EQ(layer_request_size({3, 5}, 2), (OverlaySize{2, 3}));  // halves away from zero
  // A zero dimension takes 480 for width or 320 for height without dividing by the scale. A
  // non-zero one is divided, so 600 at scale 2 gives 300.
  EXPECT_EQ(window_overlay_size({0, 0}, 2), (OverlaySize{480, 320}));
  EXPECT_EQ(window_overlay_size({600, 0}, 2), (OverlaySize{300, 320}));

  // A popup is drawn at the window's scale: 200 buffer pixels at scale 2 are 100 surface units.
  auto p = popup_placement(Rect{101, 50, 1, 0}, {200, 0}, 2);
  EXPECT_EQ(p, (PopupPlacement{100, 1, 51, 25, 1, 1}));
  // A zero width falls back to the anchor's 300, halved to 150. The given height 80 is halved to
  // 40.
  auto from_anchor = popup_placement(Rect{0, 0, 300, 40}, {0, 80}, 2);
  EXPECT_EQ(from_anchor.width, 150);
  EXPECT_EQ(from_anchor.height, 40);
  EXPECT_EQ(popup_placement(Rect{0, 0, 300, 40}, {201, 81}, 1),
            (PopupPlacement{201, 81, 0, 0, 300, 40}));
}

TEST(OverlaySizes, ExclusiveZoneAndLengths) {
  struct Case {
    std::int32_t zone, scale, expected;
  };
  // Positive zones are divided by the scale with halves rounded up, so 3 at scale 2 gives 2. Zero
  // and negative zones pass through unscaled, so -20 at scale 2 stays -20.
  for (auto c : std::vector<Case>{{10, 2, 5}, {3, 2, 2}, {0, 2, 0}, {-1, 3, -1}, {-20, 2, -20}})
    EXPECT_EQ(layer_exclusive_zone(c.zone, c.scale), c.expected) << c.zone << "@" << c.scale;

  Overlay o;
  o.width = Length::percent_width(50);
  o.height = Length::px(-30);
  // 50 percent of the 800 width is 400. A negative pixel height resolves to 0.
  EXPECT_EQ(resolve_overlay_size(o, 800, 600), (OverlaySize{400, 0}));
}

TEST(OverlayWire, AnchorBitsLayersAndWidgetIdForm) {
  // The four anchor flags are bits 1, 2, 4 and 8 in order, so the first and third give 5.
  EXPECT_EQ(anchor_bits({true, true, true, true}), 15u);
  EXPECT_EQ(anchor_bits({false, true, false, false}), 2u);
  EXPECT_EQ(anchor_bits({true, false, true, false}), 5u);
  EXPECT_EQ(layer_shell_layer(OverlayLayer::Background), 0u);
  EXPECT_EQ(layer_shell_layer(OverlayLayer::Bottom), 1u);
  // The Window layer has no layer-shell value. The other four map to 0 through 3.
  EXPECT_EQ(layer_shell_layer(OverlayLayer::Window), std::nullopt);
  EXPECT_EQ(layer_shell_layer(OverlayLayer::Top), 2u);
  EXPECT_EQ(layer_shell_layer(OverlayLayer::Overlay), 3u);
  EXPECT_EQ(debug_string(WidgetId("wifi/password")), "WidgetId(\"wifi/password\")");
  // Quotes, backslashes and newlines inside the id are escaped in the debug form.
  EXPECT_EQ(debug_string(WidgetId("a\"b\\c\n")), "WidgetId(\"a\\\"b\\\\c\\n\")");
}

TEST(OverlayReconcile, NoTooltipAndNoRecordsChangesNothing) {
  AppData app;
  testing::internal::CaptureStderr();
  // Empty stderr shows that nothing was wanted, so nothing was reported.
  reconcile_overlays(app);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(app.surfaces.overlays.empty());
}

TEST(OverlayReconcile, UnwantedRecordGoesAndReferencesReturnToMain) {
  AppData app;
  OverlayId stale{42};
  SurfaceState rec;
  rec.press.drag_active = true;
  rec.press.tap_origin = Point{7, 8};
  rec.primary_touch = 3;
  app.surfaces.overlays.emplace(stale, std::move(rec));
  app.input.pointer_focus = SurfaceId::overlay(stale);
  app.input.keyboard_focus = SurfaceId::overlay(stale);
  app.input.touch_points[3] = SurfaceId::overlay(stale);

  // With no wanted overlays the stale record is removed. Pointer focus, keyboard focus and touch 3
  // all return to main, and the drag is handed over as remove_overlay does.
  reconcile_overlays(app);

  EXPECT_TRUE(app.surfaces.overlays.empty());
  EXPECT_EQ(app.input.pointer_focus, SurfaceId::main());
  EXPECT_EQ(app.input.keyboard_focus, SurfaceId::main());
  EXPECT_EQ(app.input.touch_points[3], SurfaceId::main());
  EXPECT_TRUE(app.surfaces.main.press.drag_active);
  EXPECT_EQ(app.surfaces.main.press.tap_origin, (Point{7, 8}));
  EXPECT_EQ(app.surfaces.main.primary_touch, 3);
}

TEST(OverlayReconcile, TooltipWithoutLayerShellIsReportedEveryTurnAndNotMade) {
  (void)active_palette();  // the theme's own notice is not part of what is checked
  AppData app;
  app.surfaces.main.width = 400;
  app.surfaces.main.height = 300;
  // A current tooltip alone makes reconcile want a layer-shell overlay under tooltip_overlay_id.
  // With no layer-shell global it cannot be made.
  app.own_overlays.current_tooltip =
      Tooltip{"Refresh", SurfaceId::main(), std::nullopt, std::nullopt, Rect{10, 10, 40, 20}};
  const std::string line = "fenra: ignoring layer-shell overlay " +
                           debug_string(tooltip_overlay_id()) +
                           " — wlr-layer-shell not available\n";
  // The notice is expected on each of the two calls, so it is not printed once and then
  // suppressed.
  for (int turn = 0; turn < 2; ++turn) {
    testing::internal::CaptureStderr();
    reconcile_overlays(app);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
  }
  EXPECT_TRUE(app.surfaces.overlays.empty());
}

TEST(OverlayReconcile, MissingShellGlobalsSkipOnlyTheOverlayConcerned) {
  struct Case {
    const char* name;
    bool wm_base;
    Overlay overlay;
    std::string line;
  };
  // A popup needs both the wm_base global and an xdg window as the main surface. Each missing
  // piece has its own message, and a window overlay needs only wm_base.
  const std::vector<Case> cases = {
      {"popup without the shell", false, popup_overlay(4),
       "fenra: ignoring popup overlay OverlayId(4) — main surface is not an xdg-shell window\n"},
      {"popup on a main surface that is no window", true, popup_overlay(4),
       "fenra: ignoring popup overlay OverlayId(4) — no xdg parent surface\n"},
      {"window without the shell", false, window_overlay(5),
       "fenra: ignoring window overlay OverlayId(5) — xdg_wm_base not available\n"},
      {"layer without layer-shell", false, layer_overlay(6),
       "fenra: ignoring layer-shell overlay OverlayId(6) — wlr-layer-shell not available\n"},
  };
  for (const auto& c : cases) {
    AppData app;
    // Only checked for presence on these paths; never used as an object.
    if (c.wm_base) app.globals.wm_base = reinterpret_cast<xdg_wm_base*>(&app);
    testing::internal::CaptureStderr();
    // Passes the wanted list directly, so each case plans exactly one overlay.
    reconcile_overlays(app, {c.overlay});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line) << c.name;
    EXPECT_TRUE(app.surfaces.overlays.empty()) << c.name;
    app.globals.wm_base = nullptr;
  }
}

}  // namespace
}  // namespace fenra
