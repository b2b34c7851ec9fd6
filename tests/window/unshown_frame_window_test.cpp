// A GLES window whose buffer swaps fail (the driver refuses them, nothing reaches the
// compositor): the frames that were drawn but never shown are drawn again, so the window still
// appears with its content, and the failure is reported once however often it happens.
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <chrono>
#include <cstring>
#include <sstream>
#include <vector>
#include <thread>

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
  ASSERT_TRUE(rig.screenshot_drawn(png, 1276, 796));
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
  EXPECT_EQ(win.wait(60000ms), 0);

  const std::string err = win.err();
  ASSERT_NE(err.find("[fenra] render backend: GLES"), std::string::npos) << err;
  // The refusals really happened, on the window's own swaps...
  EXPECT_EQ(count(err, " refused, damage"), 3u) << err;
  // ...and were told once.
  EXPECT_EQ(count(err, "[fenra event_loop] frame not shown: eglSwapBuffers"), 1u) << err;
  EXPECT_EQ(count(err, "frame not shown"), 1u) << err;
}

// Hover frames later in the run, drawn for the changed widget alone, whose swaps are refused:
// the window still ends up showing the change, exactly as a hover frame that went through
// shows it; the frame that follows tells the compositor of everything the refused one changed,
// and the failure is reported once.
TEST(UnshownFrameWindow, RefusedHoverFrameStillReachesTheScreenInFull) {
  window_test::Compositor compositor;
  ASSERT_TRUE(compositor.start({.pointer = true}));
  auto& rig = compositor.rig();
  auto& pointer = compositor.pointer();
  ASSERT_TRUE(
      compositor.launch({FENRA_SCENE_WINDOW},
                        {.software = false,
                         .env = {"LIBGL_ALWAYS_SOFTWARE=1", "REFUSED_PARTIAL_SWAPS=2",
                                 std::string("LD_LIBRARY_PATH=") + FENRA_EGL_REFUSING_SWAPS_DIR}}));
  auto& win = compositor.program();
  rig.stable_tree();
  const std::string png = rig.dir() + "/shot.png";
  ASSERT_TRUE(rig.screenshot_drawn(png, 1276, 796));

  // The "Wi-Fi" row spans the window below the red band; hovered, it turns grey. The probe
  // point is on the row, away from the pointer.
  constexpr int kProbeX = 300, kProbeY = 270;
  auto row_grey = [&] {
    unsigned char px[4] = {};
    return test_support::png_pixel(png, kProbeX, kProbeY, px) && px[0] < 250 && px[0] > 200;
  };
  // Screenshots until the row is (or is not) grey, at most 10 s.
  auto settle = [&](bool grey) {
    for (auto until = std::chrono::steady_clock::now() + 10s;;) {
      if (rig.screenshot(png) && row_grey() == grey) return true;
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(100ms);
    }
  };
  auto hover_row = [&] {
    pointer.move_to(640, 245);
    pointer.move_to(642, 245);
    pointer.sync();
  };
  ASSERT_TRUE(settle(false)) << "the row shows hovered before the pointer is on it";

  hover_row();
  for (auto until = std::chrono::steady_clock::now() + 10s;
       win.err().find(" refused, ") == std::string::npos &&
       std::chrono::steady_clock::now() < until;)
    std::this_thread::sleep_for(50ms);
  ASSERT_NE(win.err().find(" refused, damage "), std::string::npos)
      << "the hover frame was never refused: " << win.err();
  ASSERT_TRUE(settle(true)) << "the refused hover frame never reached the screen";
  const auto after_refusal = test_support::read_png(png);

  // Off the row (that frame is refused too) and back on, this time shown as drawn: the
  // picture to match.
  pointer.move_to(640, 600);
  pointer.sync();
  ASSERT_TRUE(settle(false));
  hover_row();
  ASSERT_TRUE(settle(true));
  const auto shown = test_support::read_png(png);
  ASSERT_TRUE(after_refusal && shown);
  ASSERT_EQ(after_refusal->width, shown->width);
  ASSERT_EQ(after_refusal->height, shown->height);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < shown->pixels.size(); i += 4)
    if (std::memcmp(&shown->pixels[i], &after_refusal->pixels[i], 3) != 0) ++differing;
  EXPECT_EQ(differing, 0u) << "pixels that differ from a hover frame that was shown";

  win.signal(SIGTERM);
  EXPECT_EQ(win.wait(60000ms), 0);
  const std::string err = win.err();
  ASSERT_NE(err.find("[fenra] render backend: GLES"), std::string::npos) << err;
  EXPECT_EQ(count(err, " refused, "), 2u) << err;
  EXPECT_EQ(count(err, "frame not shown"), 1u) << err;
  EXPECT_EQ(count(err, "[fenra event_loop] frame not shown: eglSwapBuffersWithDamage failed"), 1u)
      << err;

  // Each swap after a refused one damages at least what the refused one would have.
  std::istringstream lines(err);
  std::vector<std::array<int, 4>> unshown;
  std::size_t checked = 0;
  for (std::string line; std::getline(lines, line);) {
    const auto at = line.find(", damage ");
    if (line.rfind("egl: swap ", 0) != 0 || at == std::string::npos) continue;
    const std::string damage = line.substr(at + 9);
    std::vector<std::array<int, 4>> rects;
    std::istringstream in(damage);
    for (std::array<int, 4> r{}; in >> r[0] >> r[1] >> r[2] >> r[3]; in.ignore(2))
      rects.push_back(r);
    if (line.find(" refused,") != std::string::npos) {
      ASSERT_FALSE(rects.empty()) << line;
      unshown.insert(unshown.end(), rects.begin(), rects.end());
      continue;
    }
    for (const auto& r : unshown) {
      bool covered = damage == "whole";
      for (const auto& d : rects)
        covered = covered || (d[0] <= r[0] && d[1] <= r[1] && d[0] + d[2] >= r[0] + r[2] &&
                              d[1] + d[3] >= r[1] + r[3]);
      EXPECT_TRUE(covered) << "the frame after leaves out the refused frame's change: " << line;
    }
    checked += unshown.empty() ? 0 : 1;
    unshown.clear();
  }
  EXPECT_EQ(checked, 2u) << err;
}

}  // namespace
