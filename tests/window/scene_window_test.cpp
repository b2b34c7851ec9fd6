// A drawn widget tree in a real window under a private headless sway, checked by pixel probes
// of a screenshot.
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <chrono>

#include "window_fixture.h"

namespace {

using namespace std::chrono_literals;
using test_support::Child;

class SceneWindow : public ::testing::TestWithParam<bool> {};

std::array<int, 3> probe(const test_support::RgbaImage& shot, int x, int y) {
  const unsigned char* px = shot.at(x, y);
  return {px[0], px[1], px[2]};
}

TEST_P(SceneWindow, ShowsTheViewBelowTheFallbackNotice) {
  window_test::Compositor compositor;
  ASSERT_TRUE(compositor.start());
  auto* rig = &compositor.rig();
  ASSERT_TRUE(compositor.launch({FENRA_SCENE_WINDOW}, {.software = GetParam()}));
  Child& win = compositor.program();
  rig->stable_tree();
  std::string png = rig->dir() + "/scene.png";
  ASSERT_TRUE(rig->screenshot_drawn(png, 1276, 796));
  // Decoded once: the probes below look at thousands of pixels.
  const auto shot = test_support::read_png(png);
  ASSERT_TRUE(shot);
  ASSERT_GE(shot->width, 1280);
  ASSERT_GE(shot->height, 800);
  using C = std::array<int, 3>;
  EXPECT_EQ(probe(*shot, 640, 10), (C{191, 26, 26}));  // notice of the built-in theme
  EXPECT_EQ(probe(*shot, 640, 100), (C{255, 0, 0}));   // the red band
  EXPECT_EQ(probe(*shot, 5, 195), (C{255, 0, 0}));
  EXPECT_EQ(probe(*shot, 640, 780), (C{255, 255, 255}));  // page below the content
  // The row's title is drawn somewhere in its left part (dark text on the page).
  bool text = false;
  for (int x = 10; x < 120 && !text; ++x)
    for (int y = 205; y < 250 && !text; ++y) text = probe(*shot, x, y)[0] < 128;
  EXPECT_TRUE(text);
  win.signal(SIGTERM);
  EXPECT_EQ(win.wait(60000ms), 0);
}

INSTANTIATE_TEST_SUITE_P(Renderers, SceneWindow, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Software" : "WithEgl"; });

}  // namespace
