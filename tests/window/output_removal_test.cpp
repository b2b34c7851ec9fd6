// A monitor unplugged while the window is up: the window gives back the output object it bound
// for it, so that the compositor can free it, and goes on answering.
#include <gtest/gtest.h>
#include <signal.h>
#include <wayland-server-core.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "scripted_compositor.h"
#include "window_fixture.h"

namespace {

using namespace std::chrono_literals;
using test_support::ScriptedCompositor;

// xdg_wm_base.ping is the interface's first event.
constexpr std::uint32_t kPing = 0;

// Polls `done` until it holds, the window has ended or `limit` has passed; whether it held.
bool wait_for(const std::function<bool()>& done, test_support::Child& window,
              std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (window.wait(0ms) >= 0 || std::chrono::steady_clock::now() >= end) return done();
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

std::size_t requests_of(const ScriptedCompositor& server, const std::string& line) {
  std::size_t n = 0;
  for (const auto& r : server.requests())
    if (r.line == line) ++n;
  return n;
}

TEST(OutputRemoval, TheWindowGivesBackTheOutputOfAnUnpluggedMonitor) {
  struct Case {
    const char* what;
    int version;
    bool plugged_while_running;
    bool release_request;  // the protocol has one from version 3 on
  } cases[] = {
      {"present at start", 4, false, true},
      {"plugged in while the window is up", 3, true, true},
      {"of a version without a release request", 2, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string runtime = test_support::make_temp_dir("unplugged");
    ASSERT_FALSE(runtime.empty());
    ScriptedCompositor server;
    test_support::offer_window_globals(server);
    if (!c.plugged_while_running) server.advertise(&wl_output_interface, c.version);
    ASSERT_TRUE(server.listen(runtime + "/wayland-unplug"));
    auto win = test_support::spawn(
        {FENRA_TEST_WINDOW},
        {"XDG_RUNTIME_DIR=" + runtime, "WAYLAND_DISPLAY=wayland-unplug", "FENRA_FORCE_SOFTWARE=1"},
        runtime, "window");
    ASSERT_TRUE(wait_for([&] { return test_support::window_drawn(server); }, win, 30s))
        << win.err();
    if (c.plugged_while_running) server.advertise(&wl_output_interface, c.version);
    const std::string bind = "wl_registry.bind " + std::to_string(c.version) + " wl_output";
    ASSERT_TRUE(wait_for([&] { return requests_of(server, bind) == 1; }, win, 30s)) << win.err();

    server.withdraw(&wl_output_interface);
    // The window answers a ping only after it has handled what came before it, the removal
    // among them: whatever it asked for the output has arrived by the time the answer does.
    const std::uint32_t serial = server.next_serial();
    server.post(server.newest("xdg_wm_base"), kPing, serial);
    const std::string pong = "xdg_wm_base.pong " + std::to_string(serial);
    ASSERT_TRUE(wait_for([&] { return requests_of(server, pong) == 1; }, win, 30s)) << win.err();

    EXPECT_EQ(requests_of(server, "wl_output.release"), c.release_request ? 1u : 0u);
    // Released, the compositor's object for the output is gone with it.
    if (c.release_request) {
      EXPECT_EQ(server.newest("wl_output"), nullptr);
    }
    win.signal(SIGTERM);
    EXPECT_EQ(win.wait(60000ms), 0) << win.err();
  }
}

}  // namespace
