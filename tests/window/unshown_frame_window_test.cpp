// A GLES window whose buffer swaps fail (the driver refuses them, nothing reaches the
// compositor): the frames that were drawn but never shown are drawn again, so the window still
// appears with its content, and the failure is reported once however often it happens.
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <chrono>

#include "window_fixture.h"

namespace {

using namespace std::chrono_literals;

std::size_t count(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

TEST(UnshownFrameWindow, RefusedSwapsAtTheStartStillBringTheWindowUpWithItsContent) {
  window_test::Compositor compositor;
  ASSERT_TRUE(compositor.start());
  auto& rig = compositor.rig();
  ASSERT_TRUE(
      compositor.launch({FENRA_SCENE_WINDOW},
                        {.software = false,
                         .env = {"LIBGL_ALWAYS_SOFTWARE=1", "REFUSED_SWAPS=3",
                                 std::string("LD_LIBRARY_PATH=") + FENRA_EGL_REFUSING_SWAPS_DIR}}))
      << "the window never appeared: its first frame waits for a frame that was never shown";
  auto& win = compositor.program();
  rig.stable_tree();
  const std::string png = rig.dir() + "/scene.png";
  ASSERT_TRUE(rig.screenshot_drawn(png, 1276, 796, 30s));
  const auto shot = test_support::read_png(png);
  ASSERT_TRUE(shot);
  auto rgb = [&](int x, int y) {
    const unsigned char* p = shot->at(x, y);
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  using C = std::array<int, 3>;
  EXPECT_EQ(rgb(640, 100), (C{255, 0, 0})) << "the view's red band is missing";
  EXPECT_EQ(rgb(640, 780), (C{255, 255, 255}));
  win.signal(SIGTERM);
  EXPECT_EQ(win.wait(10000ms), 0);

  const std::string err = win.err();
  ASSERT_NE(err.find("[fenra] render backend: GLES"), std::string::npos) << err;
  // The refusals really happened, on the window's own swaps...
  EXPECT_EQ(count(err, "egl: swap "), 3u) << err;
  // ...and were told once.
  EXPECT_EQ(count(err, "[fenra] frame not shown: eglSwapBuffers"), 1u) << err;
  EXPECT_EQ(count(err, "frame not shown"), 1u) << err;
}

}  // namespace
