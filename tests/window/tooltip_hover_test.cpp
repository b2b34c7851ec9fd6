// Resting the pointer on a widget with a tooltip shows the bubble on a layer surface of the
// compositor's overlay layer, and moving off the widget takes it away again.
#include <gtest/gtest.h>
#include <wayland-client.h>

#include "run/run_loop.h"
#include "overlays/wanted_overlays.h"
#include "surfaces/overlay_surfaces.h"
#include "surfaces/render_frame.h"
#include "overlays/tooltips.h"
#include "window_fixture.h"

namespace fenra {
namespace {

TEST(TooltipHover, RestingOnAWidgetShowsItsBubbleOnTheOverlayLayer) {
  window_test::Compositor compositor;
  ASSERT_TRUE(compositor.start({.pointer = true}));
  auto& pointer = compositor.pointer();
  window_test::ToolkitWindow window;
  ASSERT_TRUE(
      window.open(compositor.rig(),
                  {.app_id = "fenra-tooltip-test", .title = "tooltip test", .layer_shell = true}));
  AppData& app = window.app();
  wl_display* display = window.display();
  ASSERT_TRUE(app.input.devices.pointer);

  Element::Button button;
  button.content = std::string("Refresh");
  button.tooltip = "Look for networks again";
  button.message = Message::of(std::string("refresh"));
  Element::Column page;
  page.children.push_back(Element(button));
  app.root = Element(page);
  app.surfaces.main.needs_redraw = true;
  app.own_overlays.wanted = wanted_overlays(app.own_overlays, app.surfaces);
  render_frame(app.surfaces, app.root, app.own_overlays.wanted);
  wl_display_roundtrip(display);

  const HitRegion* target = nullptr;
  for (const auto& r : app.surfaces.main.hit_regions)
    if (r.tooltip) target = &r;
  ASSERT_TRUE(target) << app.surfaces.main.hit_regions.size() << " regions drawn";
  auto px = static_cast<std::uint32_t>(target->rect.x + target->rect.width / 2);
  auto py = static_cast<std::uint32_t>(target->rect.y + target->rect.height / 2);
  pointer.move_to(px, py);
  pointer.move_to(px + 2, py);
  for (int i = 0; i < 20 && !app.own_overlays.pending_tooltip; ++i) wl_display_roundtrip(display);
  ASSERT_TRUE(app.own_overlays.pending_tooltip);

  // The delay is over as soon as the clock says so.
  const auto show_at = *app.own_overlays.pending_tooltip->show_at;
  app.timers.now = [show_at] { return show_at; };
  promote_pending_tooltip(app.own_overlays, app.surfaces.main, app.timers.now());
  ASSERT_TRUE(app.own_overlays.current_tooltip);
  EXPECT_EQ(app.own_overlays.current_tooltip->text, "Look for networks again");

  reconcile_overlays(app);
  app.own_overlays.wanted = wanted_overlays(app.own_overlays, app.surfaces);
  auto it = app.surfaces.overlays.find(tooltip_overlay_id());
  ASSERT_NE(it, app.surfaces.overlays.end());
  EXPECT_EQ(it->second.role.kind, SurfaceRole::Kind::Layer);
  for (int i = 0; i < 50 && !it->second.configured; ++i) wl_display_roundtrip(display);
  ASSERT_TRUE(it->second.configured);
  // Anchored to every edge with size 0 × 0: the compositor gives it the whole output.
  EXPECT_EQ(it->second.width, app.surfaces.main.width);
  EXPECT_EQ(it->second.height, app.surfaces.main.height);
  render_frame(app.surfaces, app.root, app.own_overlays.wanted);
  wl_display_roundtrip(display);
  ASSERT_TRUE(it->second.input_region);
  EXPECT_TRUE(it->second.input_region->empty());

  // The bubble takes no input, so moving off the widget reaches the main window and the
  // tooltip goes; the next reconciliation drops its surface.
  pointer.move_to(px, static_cast<std::uint32_t>(app.surfaces.main.height) - 5);
  for (int i = 0; i < 20 && app.own_overlays.current_tooltip; ++i) wl_display_roundtrip(display);
  EXPECT_FALSE(app.own_overlays.current_tooltip);
  reconcile_overlays(app);
  EXPECT_TRUE(app.surfaces.overlays.empty());
}

}  // namespace
}  // namespace fenra
