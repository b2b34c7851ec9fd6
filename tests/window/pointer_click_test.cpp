// A synthetic pointer clicks a drawn row of a page under headless sway, and the row's message
// reaches the toolkit's queue: the whole road from the compositor's pointer events through the
// seat listener, the pointer frame, gesture recognition and the outcome appliers.
#include <gtest/gtest.h>
#include <wayland-client.h>

#include "event_loop/app_data.h"
#include "event_loop/globals.h"
#include "event_loop/handlers.h"
#include "event_loop/render_frame.h"
#include "support/quiet_app.h"
#include "support/sway_rig.h"
#include "support/virtual_pointer.h"
#include "xdg-shell-client-protocol.h"

namespace fenra {
namespace {

std::vector<std::string> texts(const std::vector<Message>& queue) {
  std::vector<std::string> out;
  for (const auto& m : queue)
    if (auto* s = m.get<std::string>()) out.push_back(*s);
  return out;
}

TEST(PointerClick, ClickingARowQueuesItsMessage) {
  auto rig = test_support::SwayRig::start();
  ASSERT_TRUE(rig);

  // The synthetic pointer first, so the seat announces a pointer before the window shows.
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
    app.app = std::make_unique<test_support::QuietApp>("fenra-input-test");
    app.app_id = "fenra-input-test";
    app.display = display;
    app.globals.compositor =
        static_cast<wl_compositor*>(reg.bind(&wl_compositor_interface, 1, 4).value());
    app.globals.shm = static_cast<wl_shm*>(reg.bind(&wl_shm_interface, 1, 1).value());
    app.globals.wm_base = static_cast<xdg_wm_base*>(reg.bind(&xdg_wm_base_interface, 1, 1).value());
    for (auto [p, name] : reg.bind_all(&wl_seat_interface, 1, 7))
      app.seats.push_back(SeatState{static_cast<wl_seat*>(p), name, false, false, false, {}});
    attach_wm_base(app);
    attach_seats_and_outputs(app);
    create_main_window(app, "input test");
    for (int i = 0; i < 50 && !app.main.configured; ++i) wl_display_roundtrip(display);
    ASSERT_TRUE(app.main.configured);
    ASSERT_TRUE(app.devices.pointer);
    // A page of five rows, drawn: the drawing records where each row can be pressed.
    Element::Column page;
    for (int i = 0; i < 5; ++i) {
      Element::ListItem row;
      row.title = "Row " + std::to_string(i);
      row.message = Message::of(std::string("row ") + std::to_string(i));
      page.children.push_back(Element(row));
    }
    app.root = Element(page);
    app.main.needs_redraw = true;
    render_frame(app);
    wl_display_roundtrip(display);

    float w = static_cast<float>(app.main.width), h = static_cast<float>(app.main.height);
    const HitRegion* target = nullptr;
    for (const auto& r : app.main.hit_regions) {
      auto m = outcome_message(r.interaction);
      if (m && *m.get<std::string>() == "row 3") target = &r;
    }
    ASSERT_TRUE(target) << app.main.hit_regions.size() << " regions drawn";
    const auto key = target->widget_index;
    const float cx = target->rect.x + target->rect.width / 2;
    const float cy = target->rect.y + target->rect.height / 2;

    // The window fills the only output: output coordinates are window coordinates.
    ASSERT_EQ(w, 1280.0f);
    ASSERT_EQ(h, 800.0f);
    auto px = static_cast<std::uint32_t>(cx), py = static_cast<std::uint32_t>(cy);
    pointer->move_to(px, py);
    // Entering gives the position; the hover follows the next motion.
    pointer->move_to(px + 4, py);
    pointer->click();
    for (int i = 0; i < 20 && app.pending.empty(); ++i) wl_display_roundtrip(display);

    EXPECT_EQ(texts(app.pending), std::vector<std::string>{"row 3"});
    EXPECT_EQ(app.main.hovered_key, key);
    EXPECT_NE(app.press_serial[0], 0u);
    app.display = nullptr;
    data.reset();
  }
  wl_display_disconnect(display);
}

}  // namespace
}  // namespace fenra
