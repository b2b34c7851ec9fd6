// What start-up takes from its surroundings: the layout outlines that FENRA_DEBUG_LAYOUT turns on
// whatever its value, and a compositor that offers nothing but the three globals the toolkit
// cannot do without.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "scripted_compositor.h"
#include "support/picture.h"
#include "window_fixture.h"

namespace {

using namespace std::chrono_literals;
using test_support::ScriptedCompositor;

// Pixels of the outlines' red below the scene's red band, where the row and the button are.
int outline_pixels(const test_support::RgbaImage& shot) {
  int n = 0;
  for (int y = 210; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      const unsigned char* p = shot.at(x, y);
      if (p[0] > 180 && p[1] < 100 && p[2] < 100) ++n;
    }
  return n;
}

TEST(DebugLayout, AnyValueOfTheVariableOutlinesWhatTakesInput) {
  struct Case {
    const char* what;
    std::optional<std::string> value;
    bool outlines;
  };
  const Case cases[] = {
      {"unset", std::nullopt, false},
      {"0", "0", true},
      {"empty", "", true},
      {"a word", "no", true},
      {"not text", "\xff\xfe", false},
  };
  window_test::Compositor compositor;
  ASSERT_TRUE(compositor.start());
  auto& rig = compositor.rig();
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> env;
    if (c.value) env.push_back("FENRA_DEBUG_LAYOUT=" + *c.value);
    ASSERT_TRUE(compositor.launch({FENRA_SCENE_WINDOW}, {.env = env}));
    rig.stable_tree();
    const std::string png = rig.dir() + "/debug" + std::to_string(run++) + ".png";
    // The red band is drawn: the frame is on screen.
    ASSERT_TRUE(rig.screenshot_drawn(png, 640, 100));
    const auto shot = test_support::read_png(png);
    ASSERT_TRUE(shot);
    const int red = outline_pixels(*shot);
    if (c.outlines)
      EXPECT_GT(red, 200) << png;
    else
      EXPECT_EQ(red, 0) << png;
    compositor.program().signal(SIGTERM);
    EXPECT_EQ(compositor.program().wait(60000ms), 0);
  }
}

TEST(StartupWithoutOptionalGlobals, TheWindowDrawsItsFirstFrameAndEndsCleanly) {
  const std::string runtime = test_support::make_temp_dir("bare-wl");
  ASSERT_FALSE(runtime.empty());
  ScriptedCompositor server;
  test_support::offer_window_globals(server);
  ASSERT_TRUE(server.listen(runtime + "/wayland-bare"));
  auto win = test_support::spawn(
      {FENRA_TEST_WINDOW},
      {"XDG_RUNTIME_DIR=" + runtime, "WAYLAND_DISPLAY=wayland-bare", "FENRA_FORCE_SOFTWARE=1"},
      runtime, "window");
  const auto drawn = [&] { return test_support::window_drawn(server); };
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (!drawn() && win.wait(0ms) < 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(drawn()) << win.err();
  // Nothing else was asked for.
  std::set<std::string> bound;
  for (const auto& bind : server.requests("wl_registry", "bind"))
    bound.insert(bind.strings.at(0).value_or(""));
  EXPECT_EQ(bound, (std::set<std::string>{"wl_compositor", "wl_shm", "xdg_wm_base"}));
  win.signal(SIGTERM);
  EXPECT_EQ(win.wait(60000ms), 0) << win.err();
}

}  // namespace
