// Resting the pointer on a widget with a tooltip shows the bubble on a layer surface of the
// compositor's overlay layer, and moving off the widget takes it away again.
#include <gtest/gtest.h>
#include <wayland-client.h>

#include "event_loop/app_data.h"
#include "event_loop/globals.h"
#include "event_loop/handlers.h"
#include "event_loop/layer_shell_protocol.h"
#include "event_loop/overlays_reconcile.h"
#include "event_loop/render_frame.h"
#include "event_loop/tooltips.h"
#include "support/sway_rig.h"
#include "support/virtual_pointer.h"
#include "xdg-shell-client-protocol.h"

namespace fenra {
namespace {

class QuietApp : public App {
 public:
  std::string app_id() const override { return "fenra-tooltip-test"; }
  std::optional<WindowConfig> window_config() const override { return std::nullopt; }
  void restore_state(const std::vector<std::uint8_t>&) override {}
  std::vector<std::uint8_t> save_state() const override { return {}; }
  void set_sender(MessageSender) override {}
  std::vector<Message> poll() override { return {}; }
  void update(Message) override {}
  Element view() const override { return {}; }
  bool is_animating() const override { return false; }
  std::optional<std::string> take_focus_request() override { return std::nullopt; }
};

TEST(TooltipHover, RestingOnAWidgetShowsItsBubbleOnTheOverlayLayer) {
  auto rig = test_support::SwayRig::start();
  ASSERT_TRUE(rig);
  auto pointer = test_support::VirtualPointer::connect(rig->wayland_display(), 1280, 800);
  ASSERT_TRUE(pointer);

  wl_display* display = wl_display_connect(rig->wayland_display().c_str());
  ASSERT_TRUE(display);
  {
    auto registry = Registry::create(display);
    ASSERT_TRUE(registry.ok());
    auto& reg = *registry.value();
    auto data = std::make_unique<AppData>();
    AppData& app = *data;
    app.app = std::make_unique<QuietApp>();
    app.app_id = "fenra-tooltip-test";
    app.display = display;
    app.globals.compositor =
        static_cast<wl_compositor*>(reg.bind(&wl_compositor_interface, 1, 4).value());
    app.globals.shm = static_cast<wl_shm*>(reg.bind(&wl_shm_interface, 1, 1).value());
    app.globals.wm_base = static_cast<xdg_wm_base*>(reg.bind(&xdg_wm_base_interface, 1, 1).value());
    auto layer_shell = reg.bind(&zwlr_layer_shell_v1_interface, 1, 4);
    ASSERT_TRUE(layer_shell.ok()) << "the compositor offers no layer shell";
    app.globals.layer_shell = static_cast<zwlr_layer_shell_v1*>(layer_shell.value());
    for (auto [p, name] : reg.bind_all(&wl_seat_interface, 1, 7))
      app.seats.push_back(SeatState{static_cast<wl_seat*>(p), name, false, false, false, {}});
    for (auto [p, name] : reg.bind_all(&wl_output_interface, 1, 4))
      app.outputs.push_back(OutputState{static_cast<wl_output*>(p), name, 1});
    ASSERT_FALSE(app.outputs.empty());
    attach_wm_base(app);
    attach_seats_and_outputs(app);
    create_main_window(app, "tooltip test");
    for (int i = 0; i < 50 && !app.main.configured; ++i) wl_display_roundtrip(display);
    ASSERT_TRUE(app.main.configured);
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
    pointer->move_to(px, py);
    pointer->move_to(px + 2, py);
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
    pointer->move_to(px, static_cast<std::uint32_t>(app.main.height) - 5);
    for (int i = 0; i < 20 && app.current_tooltip; ++i) wl_display_roundtrip(display);
    EXPECT_FALSE(app.current_tooltip);
    reconcile_overlays(app);
    EXPECT_TRUE(app.overlays.empty());

    app.display = nullptr;
    data.reset();
  }
  wl_display_disconnect(display);
}

}  // namespace
}  // namespace fenra
