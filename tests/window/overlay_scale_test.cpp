// Overlays are as sharp as the window under them: one shown on an output whose scale changes
// follows the change, as the main window does, and one opened on an output that was already at
// scale 2 when the program started draws its very first frame at that scale.
#include <gtest/gtest.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "run/run_loop.h"
#include "surfaces/overlay_surfaces.h"
#include "surfaces/render_frame.h"
#include "canvas/canvas.h"
#include "window_fixture.h"

namespace fenra {
namespace {

using namespace std::chrono_literals;

// Turns the event queue until `done` holds (at most about five seconds).
template <class F>
bool turn_until(wl_display* display, F done) {
  for (int i = 0; i < 100 && !done(); ++i) {
    wl_display_roundtrip(display);
    std::this_thread::sleep_for(50ms);
  }
  return done();
}

TEST(OverlayScale, AnOverlayOnTheOutputTakesItsNewScaleWithTheMainWindow) {
  window_test::Compositor compositor;
  ASSERT_TRUE(compositor.start());
  window_test::ToolkitWindow window;
  ASSERT_TRUE(window.open(
      compositor.rig(),
      {.app_id = "fenra-overlay-scale-test", .title = "overlay scale test", .layer_shell = true}));
  AppData& app = window.app();
  wl_display* display = window.display();
  app.root = Element(Element::Column{});
  app.surfaces.main.needs_redraw = true;
  render_frame(app.surfaces, app.root, app.own_overlays.wanted);

  // A layer-shell overlay over the whole output, taking no input.
  Overlay banner;
  banner.id = OverlayId{9};
  banner.anchor = {true, true, true, true};
  banner.input_region = std::vector<InputRect>{};
  banner.content = Element(Element::Spacer{});
  app.own_overlays.wanted = std::vector<Overlay>{banner};
  reconcile_overlays(app, {banner});
  auto it = app.surfaces.overlays.find(banner.id);
  ASSERT_NE(it, app.surfaces.overlays.end());
  ASSERT_TRUE(turn_until(display, [&] { return it->second.configured; }));
  render_frame(app.surfaces, app.root, app.own_overlays.wanted);
  wl_display_roundtrip(display);
  EXPECT_EQ(it->second.scale(), 1);

  compositor.rig().swaymsg({"output", "HEADLESS-1", "scale", "2"});
  ASSERT_TRUE(turn_until(display, [&] { return app.surfaces.main.scale() == 2; }));
  it = app.surfaces.overlays.find(banner.id);
  ASSERT_NE(it, app.surfaces.overlays.end());
  EXPECT_EQ(it->second.scale(), 2) << "the overlay stays at the old scale";
}

// Draws every surface that is due and serves the display until nothing is left to draw and
// nothing waits for a frame (at most about five seconds).
void settle(AppData& app, wl_display* display) {
  for (int i = 0; i < 100; ++i) {
    render_frame(app.surfaces, app.root, app.own_overlays.wanted);
    wl_display_roundtrip(display);
    bool busy = app.surfaces.main.needs_redraw || app.surfaces.main.frame_pending;
    for (const auto& [id, s] : app.surfaces.overlays)
      busy = busy || s.needs_redraw || s.frame_pending;
    if (!busy) return;
    std::this_thread::sleep_for(20ms);
  }
}

struct OverlayKind {
  const char* name;
  OverlayLayer layer;
  bool anchored;  // a popup on the main window's button
};

void PrintTo(const OverlayKind& kind, std::ostream* out) {
  *out << kind.name;
}

class OverlayAtScaleTwo : public ::testing::TestWithParam<OverlayKind> {};

// Dark text on green: where the overlay is on screen, and edges finer than a logical pixel.
Element green_with_text() {
  Element::Text text;
  text.text = "Sharp edges";
  text.size = Length::px(14);
  Element::Container box;
  box.background = Paint{Paint::Solid{Color{0, 1, 0, 1}}};
  box.child = Element(text);
  box.padding_top = Length::px(40);  // below the notice of the built-in theme
  box.padding_left = Length::px(8);
  return Element(box);
}

TEST_P(OverlayAtScaleTwo, ItsFirstFrameIsDrawnAtTheOutputScaleAndShownSharp) {
  window_test::Compositor compositor;
  ASSERT_TRUE(compositor.start());
  auto& rig = compositor.rig();
  // The output is at scale 2 before the program connects. Nearest-pixel scaling keeps a buffer
  // drawn at scale 1 blocky on screen, so a blurry overlay cannot pass for a sharp one.
  rig.swaymsg({"output", "HEADLESS-1", "scale", "2", "scale_filter", "nearest"});
  window_test::ToolkitWindow window;
  ASSERT_TRUE(window.open(
      rig,
      {.app_id = "fenra-overlay-scale-test", .title = "overlay scale test", .layer_shell = true}));
  AppData& app = window.app();
  wl_display* display = window.display();
  Element::Button button;
  button.content = std::string("Open");
  button.id = WidgetId("open");
  button.message = Message::of(1);
  Element::Column column;  // the button at the top, room for the popup below it
  column.children.push_back(Element(button));
  app.root = Element(column);
  app.surfaces.main.needs_redraw = true;
  ASSERT_TRUE(turn_until(display, [&] {
    render_frame(app.surfaces, app.root, app.own_overlays.wanted);
    return app.surfaces.main.scale() == 2;
  }));
  settle(app, display);

  Overlay o;
  o.id = OverlayId{5};
  o.layer = GetParam().layer;
  if (GetParam().anchored)
    o.anchor_widget = WidgetId("open");
  else if (o.layer != OverlayLayer::Window)
    o.anchor = {false, true, false, true};  // bottom right, clear of the window's content
  // Overlay sizes are buffer pixels: 240 × 120 logical pixels at scale 2.
  o.width = Length::px(480);
  o.height = Length::px(240);
  o.input_region = std::vector<InputRect>{};
  o.content = green_with_text();
  app.own_overlays.wanted = std::vector<Overlay>{o};
  reconcile_overlays(app, {o});
  auto it = app.surfaces.overlays.find(o.id);
  ASSERT_NE(it, app.surfaces.overlays.end());
  SurfaceState& s = it->second;
  ASSERT_TRUE(turn_until(display, [&] { return s.configured; }));

  // The first frame, drawn before the compositor has said which output the overlay is on
  // (sway tells a popup at once; other compositors need not).
  render_frame(app.surfaces, app.root, app.own_overlays.wanted);
  wl_display_flush(display);
  EXPECT_EQ(s.scale(), 2) << "the overlay starts at scale 1";
  ASSERT_TRUE(s.canvas);
  EXPECT_EQ(s.canvas->width(), 2 * s.width);
  EXPECT_EQ(s.canvas->height(), 2 * s.height);

  // On screen (the program reads no events meanwhile, so the first frame is what is shown):
  // inside the green box, logical pixels with finer detail, which a frame drawn at scale 1 and
  // enlarged cannot have.
  const std::string png = rig.dir() + "/overlay.png";
  std::optional<test_support::RgbaImage> shot;
  int left = 0, top = 0, right = -1, bottom = -1;
  for (int attempt = 0; attempt < 50 && right < 0; ++attempt) {
    std::this_thread::sleep_for(100ms);
    if (!rig.screenshot(png)) continue;
    shot = test_support::read_png(png);
    if (!shot) continue;
    left = shot->width, top = shot->height;
    for (int y = 0; y < shot->height; ++y)
      for (int x = 0; x < shot->width; ++x) {
        const unsigned char* p = shot->at(x, y);
        if (p[0] != 0 || p[1] != 255 || p[2] != 0) continue;
        left = std::min(left, x), top = std::min(top, y);
        right = std::max(right, x), bottom = std::max(bottom, y);
      }
  }
  ASSERT_GE(right, 0) << "the overlay never showed";
  ASSERT_EQ(left % 2, 0);
  ASSERT_EQ(top % 2, 0);
  EXPECT_GT(test_support::finer_than_logical_pixels(*shot, left, top, right, bottom), 10u)
      << "the overlay's text is drawn a logical pixel at a time";
}

INSTANTIATE_TEST_SUITE_P(Kinds, OverlayAtScaleTwo,
                         ::testing::Values(OverlayKind{"Popup", OverlayLayer::Top, true},
                                           OverlayKind{"LayerSurface", OverlayLayer::Top, false},
                                           OverlayKind{"Window", OverlayLayer::Window, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fenra
