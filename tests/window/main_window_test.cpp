// The toolkit's main window under a private headless sway: identity, page colour, signals and
// loss of the compositor.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "window_fixture.h"

namespace {

using namespace std::chrono_literals;
using test_support::Child;

struct Mode {
  const char* name;
  bool force_software;
};

class MainWindow : public ::testing::TestWithParam<Mode> {};

TEST_P(MainWindow, MapsWithIdentityFillsPageColourAndEndsCleanlyOnSigterm) {
  window_test::Compositor compositor;
  ASSERT_TRUE(compositor.start());
  auto* rig = &compositor.rig();
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(compositor.launch({FENRA_TEST_WINDOW}, {.software = GetParam().force_software}));
  Child& win = compositor.program();
  auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
  std::printf("time to first mapped window (%s): %lld ms\n", GetParam().name,
              static_cast<long long>(ms.count()));

  std::string tree = rig->stable_tree();
  EXPECT_NE(tree.find("\"app_id\": \"talvio-settings\""), std::string::npos) << tree;
  EXPECT_NE(tree.find("\"name\": \"Talvio Settings\""), std::string::npos) << tree;

  std::string png = rig->dir() + "/shot.png";
  ASSERT_TRUE(rig->screenshot_drawn(png, 1276, 796));
  int w = 0, h = 0;
  unsigned char px[4];
  ASSERT_TRUE(test_support::png_pixel(png, 640, 400, px, &w, &h));
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 800);
  // Without an installed theme the notice of the built-in theme runs across the top.
  ASSERT_TRUE(test_support::png_pixel(png, 5, 5, px));
  EXPECT_EQ(px[0], 191);
  EXPECT_EQ(px[1], 26);
  EXPECT_EQ(px[2], 26);
  // The single tiled window fills the output; its page colour is white.
  for (auto [x, y] : {std::pair{5, 40}, {640, 400}, {1270, 790}}) {
    ASSERT_TRUE(test_support::png_pixel(png, x, y, px));
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 255);
    EXPECT_EQ(px[2], 255);
  }
  std::string err = win.err();
  EXPECT_NE(err.find(GetParam().force_software
                         ? "[fenra] render backend: SOFTWARE (FENRA_FORCE_SOFTWARE=1)"
                         : "[fenra] render backend: GLES"),
            std::string::npos)
      << err;

  win.signal(SIGTERM);
  EXPECT_EQ(win.wait(60000ms), 0);
  EXPECT_NE(win.err().find("fenra: SIGTERM received, exiting cleanly\n"), std::string::npos)
      << win.err();
}

INSTANTIATE_TEST_SUITE_P(Renderers, MainWindow,
                         ::testing::Values(Mode{"shared memory", true}, Mode{"llvmpipe", false}),
                         [](const auto& info) {
                           return std::string(info.param.force_software ? "SharedMemory"
                                                                        : "Llvmpipe");
                         });

TEST(MainWindowLifecycle, SigintEndsCleanlyWithItsOwnLine) {
  window_test::Compositor compositor;
  ASSERT_TRUE(compositor.start());
  ASSERT_TRUE(compositor.launch({FENRA_TEST_WINDOW}));
  Child& win = compositor.program();
  win.signal(SIGINT);
  EXPECT_EQ(win.wait(60000ms), 0);
  EXPECT_NE(win.err().find("fenra: SIGINT received, exiting cleanly\n"), std::string::npos);
}

TEST(MainWindowLifecycle, LosingTheCompositorPrintsOneLineAndExits) {
  window_test::Compositor compositor;
  ASSERT_TRUE(compositor.start());
  auto* rig = &compositor.rig();
  ASSERT_TRUE(compositor.launch({FENRA_TEST_WINDOW}));
  Child& win = compositor.program();
  rig->stop();
  EXPECT_EQ(win.wait(60000ms), 0);
  std::string err = win.err();
  auto first = err.find("fenra: wayland connection lost");
  EXPECT_NE(first, std::string::npos) << err;
  EXPECT_EQ(err.find("fenra: wayland connection lost", first + 1), std::string::npos) << err;
}

TEST(MainWindowLifecycle, WithoutWindowConfigurationTheTitleIsFenra) {
  window_test::Compositor compositor;
  ASSERT_TRUE(compositor.start());
  auto* rig = &compositor.rig();
  ASSERT_TRUE(compositor.launch({FENRA_TEST_WINDOW, "--no-config"}));
  Child& win = compositor.program();
  std::string tree = rig->stable_tree();
  EXPECT_NE(tree.find("\"name\": \"fenra\""), std::string::npos) << tree;
  win.signal(SIGTERM);
  EXPECT_EQ(win.wait(60000ms), 0);
}

// The order of start-up as the compositor sees it: the application's window configuration is
// asked for before the saved session is read (a restored state must not come back into an
// application whose window has not been described yet), the saved state comes back before the
// window exists, and the main window is made right after the shell is bound, before the input,
// clipboard, activation, seat and output globals are.
TEST(MainWindowStartup, ConfigurationThenSavedSessionThenWindowThenSeatsOutputsAndInputGlobals) {
  window_test::Compositor compositor;
  ASSERT_TRUE(compositor.start());
  // A run that ended without saying so, with a saved state: this start restores it.
  const std::string store = compositor.rig().dir() + "/.local/state/talvio-settings";
  ASSERT_EQ(std::system(("mkdir -p '" + store + "'").c_str()), 0);
  {
    std::ofstream(store + "/session.json")
        << R"({"version":1,"session_id":null,"clean_exit":false,"pid":0})";
    std::ofstream(store + "/state.bin") << "saved";
  }
  ASSERT_TRUE(compositor.launch({FENRA_TEST_WINDOW},
                                {.env = {"WAYLAND_DEBUG=client", "TEST_WINDOW_TRACE=1"}}));
  Child& win = compositor.program();
  win.signal(SIGTERM);
  EXPECT_EQ(win.wait(60000ms), 0);
  const std::string log = win.err();
  // Where in the request log the first bind of `iface` is.
  auto bound = [&](const std::string& iface) {
    for (std::size_t at = log.find("-> wl_registry@"); at != std::string::npos;
         at = log.find("-> wl_registry@", at + 1)) {
      const auto end = log.find('\n', at);
      const std::string line = log.substr(at, end - at);
      if (line.find(".bind(") != std::string::npos &&
          line.find("\"" + iface + "\"") != std::string::npos)
        return at;
    }
    return std::string::npos;
  };
  const auto window = log.find(".get_toplevel(new id xdg_toplevel@");
  ASSERT_NE(window, std::string::npos) << log.substr(0, 3000);
  const auto configuration = log.find("test window: configuration asked\n");
  const auto restored = log.find("test window: saved state restored (5 bytes)\n");
  ASSERT_NE(configuration, std::string::npos) << log.substr(0, 3000);
  ASSERT_NE(restored, std::string::npos) << log.substr(0, 3000);
  EXPECT_EQ(log.find("test window: configuration asked", configuration + 1), std::string::npos)
      << "the window configuration is asked for more than once";
  EXPECT_LT(configuration, restored) << "the saved session is read before the configuration";
  EXPECT_LT(restored, window) << "the saved state comes back after the window is made";
  ASSERT_NE(bound("xdg_wm_base"), std::string::npos);
  EXPECT_LT(bound("xdg_wm_base"), window);
  EXPECT_LT(bound("wl_shm"), window);
  for (const char* later :
       {"wl_seat", "wl_output", "wl_data_device_manager", "xdg_activation_v1"}) {
    const auto at = bound(later);
    ASSERT_NE(at, std::string::npos) << later;
    EXPECT_GT(at, window) << later << " is bound before the main window is made";
  }
}

}  // namespace

namespace {

// The window's shared-memory buffers under sway: when the compositor lists ABGR8888 among its
// formats, every buffer the window draws into has that format, whose byte order is the canvas's
// own, so no per-pixel exchange of red and blue is needed.
TEST(MainWindowBuffers, TakeTheCanvasByteOrderWhenTheCompositorOffersIt) {
  window_test::Compositor compositor;
  ASSERT_TRUE(compositor.start());
  ASSERT_TRUE(
      compositor.launch({FENRA_TEST_WINDOW}, {.software = true, .env = {"WAYLAND_DEBUG=client"}}));
  Child& win = compositor.program();
  ASSERT_TRUE(compositor.rig().screenshot_drawn(compositor.rig().dir() + "/shot.png", 1276, 796));
  win.signal(SIGTERM);
  EXPECT_EQ(win.wait(60000ms), 0);
  const std::string log = win.err();
  // wl_shm format codes: ABGR8888 is its four-character code, ARGB8888 is 0.
  const std::string abgr = std::to_string(0x34324241u);
  ASSERT_NE(log.find(".format(" + abgr + ")"), std::string::npos)
      << "sway does not offer ABGR8888 here";
  std::size_t buffers = 0;
  for (std::size_t at = log.find(".create_buffer(new id wl_buffer@"); at != std::string::npos;
       at = log.find(".create_buffer(new id wl_buffer@", at + 1)) {
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find(", " + abgr + ")"), std::string::npos) << line;
    ++buffers;
  }
  EXPECT_GT(buffers, 0u) << log.substr(0, 3000);
}

}  // namespace
