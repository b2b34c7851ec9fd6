// Resting the pointer on a widget with a tooltip shows the bubble on a layer surface of the
// compositor's overlay layer, and moving off the widget takes it away again.
#include <gtest/gtest.h>
#include <wayland-client.h>

#include "overlays/overlays_reconcile.h"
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
  ASSERT_TRUE(app.devices.pointer);

  Element::Button button;
  button.content = std::string("Refresh");
  button.tooltip = "Look for networks again";
  button.message = Message::of(std::string("refresh"));
  Element::Column page;
  page.children.push_back(Element(button));
  app.root = Element(page);
  app.main.needs_redraw = true;
  app.toolkit_overlays = wanted_overlays(app);
  render_frame(app);
  wl_display_roundtrip(display);

  const HitRegion* target = nullptr;
  for (const auto& r : app.main.hit_regions)
    if (r.tooltip) target = &r;
  ASSERT_TRUE(target) << app.main.hit_regions.size() << " regions drawn";
  auto px = static_cast<std::uint32_t>(target->rect.x + target->rect.width / 2);
  auto py = static_cast<std::uint32_t>(target->rect.y + target->rect.height / 2);
  pointer.move_to(px, py);
  pointer.move_to(px + 2, py);
  for (int i = 0; i < 20 && !app.pending_tooltip; ++i) wl_display_roundtrip(display);
  ASSERT_TRUE(app.pending_tooltip);

  // The delay is over as soon as the clock says so.
  const auto show_at = *app.pending_tooltip->show_at;
  app.now = [show_at] { return show_at; };
  promote_pending_tooltip(app);
  ASSERT_TRUE(app.current_tooltip);
  EXPECT_EQ(app.current_tooltip->text, "Look for networks again");

  reconcile_overlays(app);
  app.toolkit_overlays = wanted_overlays(app);
  auto it = app.overlays.find(tooltip_overlay_id());
  ASSERT_NE(it, app.overlays.end());
  EXPECT_EQ(it->second.role.kind, SurfaceRole::Kind::Layer);
  for (int i = 0; i < 50 && !it->second.configured; ++i) wl_display_roundtrip(display);
  ASSERT_TRUE(it->second.configured);
  // Anchored to every edge with size 0 × 0: the compositor gives it the whole output.
  EXPECT_EQ(it->second.width, app.main.width);
  EXPECT_EQ(it->second.height, app.main.height);
  render_frame(app);
  wl_display_roundtrip(display);
  ASSERT_TRUE(it->second.input_region);
  EXPECT_TRUE(it->second.input_region->empty());

  // The bubble takes no input, so moving off the widget reaches the main window and the
  // tooltip goes; the next reconciliation drops its surface.
  pointer.move_to(px, static_cast<std::uint32_t>(app.main.height) - 5);
  for (int i = 0; i < 20 && app.current_tooltip; ++i) wl_display_roundtrip(display);
  EXPECT_FALSE(app.current_tooltip);
  reconcile_overlays(app);
  EXPECT_TRUE(app.overlays.empty());
}

}  // namespace
}  // namespace fenra
