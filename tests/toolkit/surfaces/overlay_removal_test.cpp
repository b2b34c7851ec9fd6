/*
 * Tests what happens to input when an overlay surface goes away. remove_overlay moves pointer
 * focus and touch points that name the removed overlay to the main surface at once. After
 * apply_surface_effects the record is gone, tooltips tied to it are cleared, own_overlays is
 * marked dirty, and a drag in progress is handed to the main surface. It also covers a buffer
 * scale set before the first configure and a configure refused for its size.
 */
#include <gtest/gtest.h>

#include "run/run_loop.h"
#include "surfaces/configure.h"

namespace fenra {
namespace {

TEST(OverlayRemoval, FocusTouchesAndDragMoveToTheMainSurfaceAndTooltipsGo) {
  AppData app;
  OverlayId id{5};
  SurfaceState overlay;
  overlay.press.drag_active = true;
  overlay.press.tap_origin = Point{12, 34};
  overlay.primary_touch = 9;
  app.surfaces.overlays.emplace(id, std::move(overlay));
  // A second overlay holds keyboard focus, to show that only references to the removed id are
  // moved.
  app.surfaces.overlays.emplace(OverlayId{6}, SurfaceState{});
  app.input.pointer_focus = SurfaceId::overlay(id);
  app.input.keyboard_focus = SurfaceId::overlay(OverlayId{6});
  app.input.touch_points[1] = SurfaceId::overlay(id);
  app.own_overlays.pending_tooltip =
      Tooltip{"a", SurfaceId::overlay(id), std::nullopt, std::nullopt, {}};
  app.own_overlays.current_tooltip =
      Tooltip{"b", SurfaceId::overlay(id), std::nullopt, std::nullopt, {}};
  // dirty starts false, so the later check proves the removal set it.
  app.own_overlays.dirty = false;

  remove_overlay(app.surfaces, id);
  // Input later in the same dispatch finds focus and touches on the main window already.
  EXPECT_EQ(app.input.pointer_focus, SurfaceId::main());
  // Keyboard focus on overlay 6 is untouched, since only id 5 was removed.
  EXPECT_EQ(app.input.keyboard_focus, SurfaceId::overlay(OverlayId{6}));
  EXPECT_EQ(app.input.touch_points[1], SurfaceId::main());
  apply_surface_effects(app);

  EXPECT_EQ(app.surfaces.overlays.count(id), 0u);
  EXPECT_EQ(app.surfaces.overlays.size(), 1u);
  EXPECT_EQ(app.input.pointer_focus, SurfaceId::main());
  EXPECT_FALSE(app.own_overlays.pending_tooltip);
  EXPECT_FALSE(app.own_overlays.current_tooltip);
  EXPECT_TRUE(app.own_overlays.dirty);
  // The overlay's press state (drag flag, tap origin) and its primary touch 9 are carried over to
  // the main surface.
  EXPECT_TRUE(app.surfaces.main.press.drag_active);
  EXPECT_EQ(app.surfaces.main.press.tap_origin, (Point{12, 34}));
  EXPECT_EQ(app.surfaces.main.primary_touch, 9);
}

TEST(OverlayRemoval, AMainWindowTouchKeepsItsOwnFingerWhenTakingTheDragOver) {
  AppData app;
  SurfaceState overlay;
  overlay.press.drag_active = true;
  overlay.primary_touch = 9;
  app.surfaces.overlays.emplace(OverlayId{5}, std::move(overlay));
  // The main surface already tracks finger 2. The drag flag moves over, but primary_touch stays 2
  // instead of taking the overlay's 9.
  app.surfaces.main.primary_touch = 2;
  remove_overlay(app.surfaces, OverlayId{5});
  apply_surface_effects(app);
  EXPECT_TRUE(app.surfaces.main.press.drag_active);
  EXPECT_EQ(app.surfaces.main.primary_touch, 2);
}

TEST(OverlayRemoval, UnknownIdChangesNothingButFocusOnIt) {
  AppData app;
  app.surfaces.overlays.emplace(OverlayId{1}, SurfaceState{});
  // Removing id 2 when only id 1 exists leaves the map and the main surface's press state as they
  // were.
  remove_overlay(app.surfaces, OverlayId{2});
  apply_surface_effects(app);
  EXPECT_EQ(app.surfaces.overlays.size(), 1u);
  EXPECT_FALSE(app.surfaces.main.press.drag_active);
}

TEST(ScaleChangeBeforeConfigure, StoresTheFactorForTheFirstConfigure) {
  SurfaceState s;
  // With no surface object the factor is just stored. Calling again with the same factor returns
  // nullopt.
  auto r = apply_buffer_scale(s, nullptr, 2);
  ASSERT_TRUE(r);
  EXPECT_EQ(s.buffer_scale, 2);
  EXPECT_EQ(apply_buffer_scale(s, nullptr, 2), std::nullopt);
}

TEST(ConfigureGuard, RefusedSizeLeavesTheSurfaceUnconfigured) {
  SurfaceState s;
  testing::internal::CaptureStderr();
  // A refused size prints the guard's message plus a newline to stderr, leaving configured false
  // and width 0.
  on_configure(s, nullptr, nullptr, 8193, 8193);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[fenra] on_configure: size 8193×8193 (physical 8193×8193) out of range — ignoring\n");
  EXPECT_FALSE(s.configured);
  EXPECT_EQ(s.width, 0u);
}

}  // namespace
}  // namespace fenra
