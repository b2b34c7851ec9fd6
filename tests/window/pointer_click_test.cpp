// A synthetic pointer clicks a drawn row of a page under headless sway, and the row's message
// reaches the toolkit's queue: the whole road from the compositor's pointer events through the
// seat listener, the pointer frame, gesture recognition and the outcome appliers.
#include <gtest/gtest.h>
#include <wayland-client.h>

#include "surfaces/render_frame.h"
#include "window_fixture.h"

namespace fenra {
namespace {

std::vector<std::string> texts(const std::vector<Message>& queue) {
  std::vector<std::string> out;
  for (const auto& m : queue)
    if (auto* s = m.get<std::string>()) out.push_back(*s);
  return out;
}

TEST(PointerClick, ClickingARowQueuesItsMessage) {
  window_test::Compositor compositor;
  ASSERT_TRUE(compositor.start({.pointer = true}));
  auto& pointer = compositor.pointer();
  window_test::ToolkitWindow window;
  ASSERT_TRUE(window.open(compositor.rig(), {.app_id = "fenra-input-test", .title = "input test"}));
  AppData& app = window.app();
  wl_display* display = window.display();
  ASSERT_TRUE(app.input.devices.pointer);
  // A page of five rows, drawn: the drawing records where each row can be pressed.
  Element::Column page;
  for (int i = 0; i < 5; ++i) {
    Element::ListItem row;
    row.title = "Row " + std::to_string(i);
    row.message = Message::of(std::string("row ") + std::to_string(i));
    page.children.push_back(Element(row));
  }
  app.root = Element(page);
  app.surfaces.main.needs_redraw = true;
  render_frame(app.surfaces, app.root, app.own_overlays.wanted);
  wl_display_roundtrip(display);

  float w = static_cast<float>(app.surfaces.main.width),
        h = static_cast<float>(app.surfaces.main.height);
  const HitRegion* target = nullptr;
  for (const auto& r : app.surfaces.main.hit_regions) {
    auto m = outcome_message(r.interaction);
    if (m && *m.get<std::string>() == "row 3") target = &r;
  }
  ASSERT_TRUE(target) << app.surfaces.main.hit_regions.size() << " regions drawn";
  const auto key = target->widget_index;
  const float cx = target->rect.x + target->rect.width / 2;
  const float cy = target->rect.y + target->rect.height / 2;

  // The window fills the only output: output coordinates are window coordinates.
  ASSERT_EQ(w, 1280.0f);
  ASSERT_EQ(h, 800.0f);
  auto px = static_cast<std::uint32_t>(cx), py = static_cast<std::uint32_t>(cy);
  pointer.move_to(px, py);
  // Entering gives the position; the hover follows the next motion.
  pointer.move_to(px + 4, py);
  pointer.click();
  for (int i = 0; i < 20 && app.pending.empty(); ++i) wl_display_roundtrip(display);

  EXPECT_EQ(texts(app.pending), std::vector<std::string>{"row 3"});
  EXPECT_EQ(app.surfaces.main.hovered_key, key);
  EXPECT_NE(app.input.press_serials.pointer_press, 0u);
}

}  // namespace
}  // namespace fenra
