// An output's scale changed while the window is up: the window draws its next frames at the
// new buffer scale and looks as it does when started at that scale, on both renderers.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "window_fixture.h"

namespace {

using namespace std::chrono_literals;
using test_support::Child;
using test_support::SwayRig;

class OutputScale : public ::testing::TestWithParam<bool> {
 protected:
  Child start_window(SwayRig& rig, const std::string& tag) {
    auto env = rig.client_env();
    env.push_back("WAYLAND_DEBUG=client");
    if (GetParam())
      env.push_back("FENRA_FORCE_SOFTWARE=1");
    else
      env.push_back("LIBGL_ALWAYS_SOFTWARE=1");
    Child win = test_support::spawn({FENRA_SCENE_WINDOW}, env, rig.dir(), tag);
    EXPECT_GT(win.pid, 0);
    EXPECT_TRUE(rig.next_new_window(60000ms)) << win.err().substr(0, 4000);
    return win;
  }
  static void stop(Child& win) {
    win.signal(SIGTERM);
    EXPECT_EQ(win.wait(60000ms), 0);
  }
};

// What the client asked of its surfaces after the request log line `from`: whether some surface
// got buffer scale 2 and was then given a buffer and committed.
bool attached_at_scale_two(const std::string& log, std::size_t from) {
  const std::string call = ".set_buffer_scale(2)";
  const auto at = log.find(call, from);
  if (at == std::string::npos) return false;
  const auto start = log.rfind("wl_surface@", at);
  if (start == std::string::npos) return false;
  const std::string surface = log.substr(start, at - start);
  const auto attach = log.find("-> " + surface + ".attach(wl_buffer@", at);
  return attach != std::string::npos &&
         log.find("-> " + surface + ".commit()", attach) != std::string::npos;
}

// A screenshot once the screen has stopped changing: two taken in a row agree (a window can
// still be drawing its frames at the new scale, slowly on a busy machine). Nothing when the
// screen never settles within `limit`.
std::optional<test_support::RgbaImage> settled_screenshot(const SwayRig& rig,
                                                          const std::string& png,
                                                          std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  std::optional<test_support::RgbaImage> last;
  while (std::chrono::steady_clock::now() < end) {
    if (!rig.screenshot(png)) continue;
    auto shot = test_support::read_png(png);
    if (shot && last && shot->width == last->width && shot->pixels == last->pixels) return shot;
    last = std::move(shot);
    std::this_thread::sleep_for(200ms);
  }
  return std::nullopt;
}

TEST_P(OutputScale, WindowRedrawsAtTheNewScaleAndMatchesAFreshStartAtIt) {
  window_test::Compositor compositor;
  ASSERT_TRUE(compositor.start());
  auto* rig = &compositor.rig();
  rig->subscribe_windows();
  Child before = start_window(*rig, "scaled");
  rig->stable_tree();
  // Frames drawn after the mark at the first scale never count as drawn at scale 2.
  const std::size_t mark = before.err().size();
  EXPECT_EQ(before.err().find("set_buffer_scale(2)"), std::string::npos);

  rig->swaymsg({"output", "HEADLESS-1", "scale", "2"});
  // A generous deadline for a slow machine; the redraw normally follows within a frame.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  bool redrawn = false;
  while (!redrawn && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
    redrawn = attached_at_scale_two(before.err(), mark);
  }
  EXPECT_TRUE(redrawn) << before.err().substr(mark, 6000);
  rig->stable_tree();
  auto a = settled_screenshot(*rig, rig->dir() + "/changed.png", 60s);
  ASSERT_TRUE(a) << "the screen kept changing after the scale change";
  stop(before);

  Child fresh = start_window(*rig, "fresh");
  rig->stable_tree();
  ASSERT_TRUE(rig->screenshot_drawn(rig->dir() + "/first.png", 640, 400));
  auto b = settled_screenshot(*rig, rig->dir() + "/started.png", 60s);
  ASSERT_TRUE(b) << "the screen kept changing after the start";
  EXPECT_NE(fresh.err().find("set_buffer_scale(2)"), std::string::npos);
  stop(fresh);

  ASSERT_EQ(a->width, b->width);
  ASSERT_EQ(a->height, b->height);
  // The output is 1280 × 800 pixels at either scale: every one of them is the window's.
  EXPECT_EQ(a->width, 1280);
  std::size_t differing = 0;
  for (int y = 0; y < a->height; ++y)
    for (int x = 0; x < a->width; ++x)
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(a->at(x, y)[c]) - int(b->at(x, y)[c])) > 2) {
          ++differing;
          break;
        }
  EXPECT_EQ(differing, 0u) << "pixels that differ from a fresh start at scale 2";
}

INSTANTIATE_TEST_SUITE_P(Renderers, OutputScale, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Software" : "Llvmpipe"; });

}  // namespace
