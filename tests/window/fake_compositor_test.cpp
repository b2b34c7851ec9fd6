// Start-up against a tiny compositor that advertises only what each case needs.
#include <gtest/gtest.h>
#include <wayland-server-core.h>
#include <wayland-server-protocol.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/sway_rig.h"

namespace {

using namespace std::chrono_literals;

struct FakeCompositor {
  wl_display* display = nullptr;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::atomic<std::uint32_t> compositor_bound_version{0};
  wl_interface compositor_v7{};

  static void bind_compositor(wl_client* client, void* data, std::uint32_t version,
                              std::uint32_t id) {
    auto* self = static_cast<FakeCompositor*>(data);
    self->compositor_bound_version = version;
    wl_resource_create(client, &wl_compositor_interface, static_cast<int>(version), id);
  }
  static void bind_plain(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    wl_resource_create(client, static_cast<const wl_interface*>(data), static_cast<int>(version),
                       id);
  }

  // Serves on XDG_RUNTIME_DIR/<socket>.
  void start(const std::string& socket, std::uint32_t compositor_version) {
    display = wl_display_create();
    // Advertise a newer wl_compositor than this libwayland knows, as newer compositors do.
    compositor_v7 = wl_compositor_interface;
    compositor_v7.version = static_cast<int>(compositor_version);
    wl_global_create(display, &compositor_v7, static_cast<int>(compositor_version), this,
                     bind_compositor);
    wl_global_create(display, &wl_shm_interface, 1, const_cast<wl_interface*>(&wl_shm_interface),
                     bind_plain);
    wl_display_add_socket(display, socket.c_str());
    thread = std::thread([this] {
      wl_event_loop* loop = wl_display_get_event_loop(display);
      while (!stop) {
        wl_event_loop_dispatch(loop, 50);
        wl_display_flush_clients(display);
      }
    });
  }
  ~FakeCompositor() {
    stop = true;
    if (thread.joinable()) thread.join();
    // Clients still connected (their hang-up not yet read) go with their resources.
    if (display) wl_display_destroy_clients(display);
    if (display) wl_display_destroy(display);
  }
};

struct VersionCase {
  std::uint32_t advertised;
  std::uint32_t bound;
};

class StartupAgainstFakeCompositor : public ::testing::TestWithParam<VersionCase> {};

TEST_P(StartupAgainstFakeCompositor, MissingShellStopsStartupAfterBindingTheClampedCompositor) {
  std::string runtime = test_support::make_temp_dir("fake-wl");
  ASSERT_FALSE(runtime.empty());
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  FakeCompositor fake;
  fake.start("wayland-fake", GetParam().advertised);

  auto win = test_support::spawn(
      {FENRA_TEST_WINDOW},
      {"XDG_RUNTIME_DIR=" + runtime, "WAYLAND_DISPLAY=wayland-fake", "FENRA_FORCE_SOFTWARE=1"},
      runtime, "window");
  EXPECT_EQ(win.wait(10000ms), 1);
  EXPECT_EQ(fake.compositor_bound_version.load(), GetParam().bound);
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
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  FakeCompositor fake;
  fake.start("wayland-fake", 6);
  auto win = test_support::spawn(
      {FENRA_TEST_WINDOW, "--config-id", "other-id"},
      {"XDG_RUNTIME_DIR=" + runtime, "WAYLAND_DISPLAY=wayland-fake", "FENRA_FORCE_SOFTWARE=1"},
      runtime, "window");
  EXPECT_EQ(win.wait(10000ms), 1);
  std::string err = win.err();
  const std::string line =
      "fenra: window_config app_id other-id differs from App::app_id talvio-settings; "
      "App::app_id wins\n";
  auto at = err.find(line);
  EXPECT_NE(at, std::string::npos) << err;
  EXPECT_EQ(err.find(line, at + 1), std::string::npos);
}

TEST(StartupWithoutCompositor, ConnectionFailureIsReported) {
  std::string runtime = test_support::make_temp_dir("no-wl");
  auto win = test_support::spawn({FENRA_TEST_WINDOW},
                                 {"XDG_RUNTIME_DIR=" + runtime, "WAYLAND_DISPLAY=wayland-none"},
                                 runtime, "window");
  EXPECT_EQ(win.wait(10000ms), 1);
  EXPECT_NE(win.err().find("fenra::run failed during init: Wayland connection failed: "),
            std::string::npos)
      << win.err();
}

}  // namespace
