// The real program's window under a private headless sway, with a private session bus.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "program_fixture.h"

namespace {

using namespace std::chrono_literals;

class SettingsWindow : public ::testing::TestWithParam<bool> {};

TEST_P(SettingsWindow, MapsAsTalvioSettingsOnThePageColourAndEndsOnSigterm) {
  const bool software = GetParam();
  e2e::Desktop desktop({.system_bus = false});
  ASSERT_TRUE(desktop.start());
  auto& rig = desktop.rig();
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(desktop.launch({.env = {"SPDLOG_LEVEL=warn"}, .software = software}));
  auto& win = desktop.program();
  std::printf("talvio-settings: exec to first mapped window (%s): %lld ms\n",
              software ? "shared memory" : "llvmpipe",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - t0)
                                         .count()));
  std::string tree = rig.stable_tree();
  EXPECT_NE(tree.find("\"app_id\": \"talvio-settings\""), std::string::npos) << tree;
  EXPECT_NE(tree.find("\"name\": \"Talvio Settings\""), std::string::npos) << tree;

  std::string png = rig.dir() + "/settings.png";
  ASSERT_TRUE(rig.screenshot_drawn(png, 1276, 796));
  unsigned char first[4];
  ASSERT_TRUE(test_support::png_pixel(png, 640, 400, first));
  // One colour fills the window below the built-in theme's notice: the page colour.
  for (auto [x, y] : {std::pair{3, 30}, {1276, 30}, {3, 796}, {1276, 796}}) {
    unsigned char px[4];
    ASSERT_TRUE(test_support::png_pixel(png, x, y, px));
    EXPECT_EQ(std::vector<int>(px, px + 3), std::vector<int>(first, first + 3)) << x << "," << y;
  }

  win.signal(SIGTERM);
  // The bound only tells a hang from an end: under the sanitizers the leak check at exit reads
  // all of llvmpipe's heap, which a loaded machine can stretch past ten seconds.
  EXPECT_EQ(win.wait(60000ms), 0) << win.err();
  EXPECT_NE(win.err().find("fenra: SIGTERM received, exiting cleanly\n"), std::string::npos)
      << win.err();
}

INSTANTIATE_TEST_SUITE_P(Renderers, SettingsWindow, ::testing::Values(true, false),
                         [](const auto& info) {
                           return std::string(info.param ? "SharedMemory" : "Llvmpipe");
                         });

}  // namespace
