// Start-up against a tiny compositor that advertises only what each case needs.
#include <gtest/gtest.h>
#include <wayland-server-protocol.h>

#include <chrono>
#include <string>

#include "scripted_compositor.h"
#include "support/sway_rig.h"

namespace {

using namespace std::chrono_literals;

// Serves on RUNTIME/wayland-fake with a wl_compositor of `compositor_version` (newer than this
// libwayland knows, as newer compositors do, when above its own) and wl_shm, nothing else.
struct FakeCompositor {
  // A copy of libwayland's wl_compositor descriptor, so its version can be raised above what the
  // library knows without changing the library's own shared descriptor.
  wl_interface compositor_iface = wl_compositor_interface;
  test_support::ScriptedCompositor server;

  bool start(const std::string& runtime, std::uint32_t compositor_version) {
    // The copy's version and the advertised global's version are kept equal, so for the case {7,
    // 6} the server offers version 7 even if this libwayland stops lower.
    compositor_iface.version = static_cast<int>(compositor_version);
    server.advertise(&compositor_iface, static_cast<int>(compositor_version));
    server.advertise(&wl_shm_interface, 1);
    // The socket name matches the WAYLAND_DISPLAY given to the spawned window, so the child
    // reaches only this server; false when listening fails.
    return server.listen(runtime + "/wayland-fake");
  }
  // The version the client bound wl_compositor at; 0 when it did not.
  std::int64_t compositor_bound_version() const {
    // Recorded bind requests are scanned in order, and the first one naming wl_compositor gives
    // its version argument.
    for (const auto& bind : server.requests("wl_registry", "bind"))
      if (bind.strings.at(0) == "wl_compositor") return bind.ints.at(0);
    return 0;
  }
};

// The version the fake compositor offers and the version the client is expected to bind: clamped
// to 6 when 7 is offered, and 4 as offered.
struct VersionCase {
  std::uint32_t advertised;
  std::uint32_t bound;
};

class StartupAgainstFakeCompositor : public ::testing::TestWithParam<VersionCase> {};

TEST_P(StartupAgainstFakeCompositor, MissingShellStopsStartupAfterBindingTheClampedCompositor) {
  std::string runtime = test_support::make_temp_dir("fake-wl");
  ASSERT_FALSE(runtime.empty());
  FakeCompositor fake;
  ASSERT_TRUE(fake.start(runtime, GetParam().advertised));

  auto win = test_support::spawn(
      {FENRA_TEST_WINDOW},
      {"XDG_RUNTIME_DIR=" + runtime, "WAYLAND_DISPLAY=wayland-fake", "FENRA_FORCE_SOFTWARE=1"},
      runtime, "window");
  // Exit status 1 because no xdg_wm_base is offered, so start-up cannot finish.
  EXPECT_EQ(win.wait(60000ms), 1);
  // The compositor is still bound before the missing shell stops start-up.
  EXPECT_EQ(fake.compositor_bound_version(), GetParam().bound);
  std::string err = win.err();
  EXPECT_NE(err.find("fenra::run failed during init: Wayland protocol `xdg_wm_base` unavailable: "
                     "NotPresent\n"),
            std::string::npos)
      << err;
}

INSTANTIATE_TEST_SUITE_P(CompositorVersions, StartupAgainstFakeCompositor,
                         ::testing::Values(VersionCase{7, 6}, VersionCase{4, 4}));

TEST(StartupAgainstFakeCompositorIdentity, DifferingConfiguredAppIdWarnsOnceAndAppIdWins) {
  std::string runtime = test_support::make_temp_dir("fake-id");
  FakeCompositor fake;
  ASSERT_TRUE(fake.start(runtime, 6));
  auto win = test_support::spawn(
      {FENRA_TEST_WINDOW, "--config-id", "other-id"},
      {"XDG_RUNTIME_DIR=" + runtime, "WAYLAND_DISPLAY=wayland-fake", "FENRA_FORCE_SOFTWARE=1"},
      runtime, "window");
  EXPECT_EQ(win.wait(60000ms), 1);
  std::string err = win.err();
  const std::string line =
      "fenra: window_config app_id other-id differs from App::app_id talvio-settings; "
      "App::app_id wins\n";
  auto at = err.find(line);
  EXPECT_NE(at, std::string::npos) << err;
  // Searching again past the first match shows the warning is printed only once.
  EXPECT_EQ(err.find(line, at + 1), std::string::npos);
}

TEST(StartupWithoutCompositor, ConnectionFailureIsReported) {
  std::string runtime = test_support::make_temp_dir("no-wl");
  // Nothing listens on wayland-none, so connecting fails before any protocol check.
  auto win = test_support::spawn({FENRA_TEST_WINDOW},
                                 {"XDG_RUNTIME_DIR=" + runtime, "WAYLAND_DISPLAY=wayland-none"},
                                 runtime, "window");
  EXPECT_EQ(win.wait(60000ms), 1);
  EXPECT_NE(win.err().find("fenra::run failed during init: Wayland connection failed: "),
            std::string::npos)
      << win.err();
}

}  // namespace
