// An overlay shown on an output whose scale changes follows the change, as the main window does,
// so what it shows stays as sharp as the window under it.
#include <gtest/gtest.h>
#include <wayland-client.h>

#include <chrono>
#include <thread>

#include "event_loop/overlays_reconcile.h"
#include "event_loop/render_frame.h"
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
  app.main.needs_redraw = true;
  render_frame(app);

  // A layer-shell overlay over the whole output, taking no input.
  Overlay banner;
  banner.id = OverlayId{9};
  banner.anchor = {true, true, true, true};
  banner.input_region = std::vector<InputRect>{};
  banner.content = Element(Element::Spacer{});
  app.toolkit_overlays = std::vector<Overlay>{banner};
  reconcile_overlays(app, {banner});
  auto it = app.overlays.find(banner.id);
  ASSERT_NE(it, app.overlays.end());
  ASSERT_TRUE(turn_until(display, [&] { return it->second.configured; }));
  render_frame(app);
  wl_display_roundtrip(display);
  EXPECT_EQ(it->second.scale(), 1);

  compositor.rig().swaymsg({"output", "HEADLESS-1", "scale", "2"});
  ASSERT_TRUE(turn_until(display, [&] { return app.main.scale() == 2; }));
  it = app.overlays.find(banner.id);
  ASSERT_NE(it, app.overlays.end());
  EXPECT_EQ(it->second.scale(), 2) << "the overlay stays at the old scale";
}

}  // namespace
}  // namespace fenra
