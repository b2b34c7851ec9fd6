// A window drawn in software under headless sway, its hover frames drawn straight into the
// shared-memory buffers: the synthetic pointer runs across three rows of a scrolled list, as
// over the rows of a settings home page, while the compositor holds one buffer and the window
// draws into the other. The buffer the compositor holds last, which it repaints the window from
// whenever it must (a new output background, a window uncovering it), equals a frame drawn
// afresh with the last row hovered.
#include <gtest/gtest.h>
#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "draw/surface.h"
#include "surfaces/render_frame.h"
#include "surfaces/shm_pool.h"
#include "window_fixture.h"

namespace fenra {
namespace {

// A heading over a scrolled list of rows with a title and a subtitle.
Element settings_list() {
  Element::Column rows;
  rows.spacing = Length::px(2);
  for (int i = 0; i < 12; ++i) {
    Element::ListItem row;
    row.title = "Setting " + std::to_string(i);
    row.subtitle = std::string("What it does");
    row.message = Message::of(std::string("row ") + std::to_string(i));
    rows.children.push_back(Element(row));
  }
  Element::Scroll scroll;
  scroll.child = Element(std::move(rows));
  Element::Text heading;
  heading.text = "Settings";
  heading.size = Length::px(22);
  Element::Column page;
  page.spacing = Length::px(8);
  page.padding = Length::px(16);
  page.children.push_back(Element(heading));
  page.children.push_back(Element(std::move(scroll)));
  return Element(std::move(page));
}

// Serves the compositor's events until `done` holds; false when it still does not after
// `limit`.
template <class F>
bool serve_until(wl_display* display, F done,
                 std::chrono::steady_clock::duration limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    wl_display_roundtrip(display);
    if (done()) break;
    // Wakes as soon as the compositor sends something.
    pollfd p{wl_display_get_fd(display), POLLIN, 0};
    poll(&p, 1, 20);
  }
  return true;
}

// Keeps the last frame's buffer: the one a fresh frame is drawn into.
class KeepingPresenter final : public FramePresenter {
 public:
  std::vector<std::uint8_t> bytes;
  std::optional<Buffer> acquire(std::uint32_t w, std::uint32_t h) override {
    bytes.assign(std::size_t{w} * h * 4, 0);
    return Buffer{std::span<std::uint8_t>(bytes), nullptr};
  }
  void present(const std::vector<Rect>&, std::uint32_t, std::uint32_t) override {}
};

TEST(HoverBuffers, AfterHoveringThreeRowsTheBufferTheCompositorHoldsIsAFreshFrame) {
  window_test::Compositor compositor;
  ASSERT_TRUE(compositor.start({.pointer = true}));
  auto& pointer = compositor.pointer();
  window_test::ToolkitWindow window;
  ASSERT_TRUE(window.open(compositor.rig(), {.app_id = "fenra-hover-test", .title = "hover"}));
  AppData& app = window.app();
  SurfaceState& s = app.surfaces.main;
  wl_display* display = window.display();
  ASSERT_TRUE(app.input.devices.pointer);
  // The frames are drawn straight into the buffers, as whenever the compositor offers the
  // canvas's own byte order.
  ASSERT_FALSE(choose_shm_format(app.globals.shm_formats).second);
  app.root = settings_list();
  s.needs_redraw = true;
  render_frame(app.surfaces, app.root, app.own_overlays.wanted);
  wl_display_roundtrip(display);
  ASSERT_TRUE(s.pool);

  std::vector<const HitRegion*> rows;
  for (const auto& r : s.hit_regions)
    if (std::holds_alternative<Interaction::ListItem>(r.interaction.kind)) rows.push_back(&r);
  ASSERT_GE(rows.size(), 3u);
  std::vector<std::uint64_t> keys;
  std::vector<Rect> places;
  for (std::size_t i = 0; i < 3; ++i) {
    keys.push_back(rows[i]->widget_index);
    places.push_back(rows[i]->rect);
  }

  // The window fills the only output: output coordinates are window coordinates.
  ASSERT_EQ(s.width, window_test::kOutputWidth);
  ASSERT_EQ(s.height, window_test::kOutputHeight);
  // The buffer the window drew into last, and whether the compositor has let go of every
  // other one.
  auto shown = [&]() -> const ShmSlot* {
    for (const auto& [key, frame] : s.frame.buffer_frames)
      if (frame == s.frame.frame_number) return static_cast<const ShmSlot*>(key);
    return nullptr;
  };
  auto others_released = [&] {
    for (const auto& [key, frame] : s.frame.buffer_frames)
      if (key != shown() && static_cast<const ShmSlot*>(key)->busy) return false;
    return true;
  };
  for (std::size_t i = 0; i < 3; ++i) {
    const auto x = static_cast<std::uint32_t>(places[i].x + places[i].width / 2);
    const auto y = static_cast<std::uint32_t>(places[i].y + places[i].height / 2);
    // Entering gives the position; the hover follows the next motion. The pointer is moved
    // over the row again while the window has not seen it there, as a hand would: on a loaded
    // machine the compositor can let a motion go while it is busy with the window's new buffer.
    bool hovered = false;
    for (int attempt = 0; attempt < 10 && !hovered; ++attempt) {
      pointer.move_to(x, y);
      pointer.move_to(x + 4, y);
      hovered = serve_until(
          display, [&] { return s.hovered_key == keys[i]; }, std::chrono::seconds(2));
    }
    ASSERT_TRUE(hovered) << "the pointer never hovered row " << i << "; the window has it at "
                         << app.input.pointer_x << "," << app.input.pointer_y;
    // The last frame's callback first: a window draws at most once per compositor frame.
    ASSERT_TRUE(serve_until(display, [&] { return s.ready(); })) << "row " << i << " never due";
    const auto frames = s.frame.frame_number;
    render_frame(app.surfaces, app.root, app.own_overlays.wanted);
    ASSERT_EQ(s.frame.frame_number, frames + 1) << "hovering row " << i << " drew no frame";
    // The compositor lets go of the buffer it showed before once it holds the new one; the
    // next frame goes into that one.
    ASSERT_TRUE(serve_until(display, others_released));
  }
  // Two buffers taken in turn: the last frame went into a buffer that held a frame before the
  // last one.
  EXPECT_EQ(s.pool->slot_count(), 2u);
  const ShmSlot* held = shown();
  ASSERT_TRUE(held);
  ASSERT_TRUE(held->busy) << "the compositor does not hold the last frame's buffer";
  const auto bytes = s.pool->bytes_of(held);
  ASSERT_TRUE(bytes);

  // The same view drawn afresh with the last row hovered.
  SurfaceFrameInput in;
  in.width = s.width;
  in.height = s.height;
  in.buffer_scale = s.buffer_scale;
  in.top_inset = s.top_inset;
  in.title = s.name;
  in.force_full = true;
  in.clear = page_colour();
  in.swap_red_blue = false;
  std::shared_ptr<Canvas> canvas;
  FrameRecord record;
  record.hovered = keys.back();
  KeepingPresenter fresh;
  draw_surface(in, canvas, record, *app.root, fresh);
  ASSERT_EQ(fresh.bytes.size(), bytes->size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < fresh.bytes.size(); i += 4)
    differing += std::memcmp(&fresh.bytes[i], bytes->data() + i, 4) != 0;
  EXPECT_EQ(differing, 0u) << "pixels of the held buffer unlike a fresh frame";
}

}  // namespace
}  // namespace fenra
