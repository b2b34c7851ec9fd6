// The built program, started as a user would start it, without a compositor.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <mutex>

#include "program_fixture.h"
#include "support/process.h"

namespace talvio {
namespace {

// No compositor, no bus and only the fake tools on PATH.
std::map<std::string, std::string> base_env(e2e::Desktop& desktop) {
  // XDG_RUNTIME_DIR points at the test's home, so the runtime directory the program searches holds
  // no compositor socket.
  const std::string home = desktop.home().string();
  // Both bus addresses name the same no-bus path under home, so the program finds neither bus
  // unless a test replaces an address, as the single-instance test does.
  auto env = desktop.env_map({"XDG_RUNTIME_DIR=" + home, "NO_COLOR=1",
                              "DBUS_SESSION_BUS_ADDRESS=unix:path=" + home + "/no-bus",
                              "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + home + "/no-bus"});
  // PATH is replaced, not extended, so only the fake tools can be found and no real tool on the
  // machine ever runs.
  env["PATH"] = desktop.tools().bin_dir().string();
  return env;
}

TEST(Program, ReportsAToolkitStartFailureWithAFailureStatus) {
  e2e::Desktop desktop({.compositor = false, .system_bus = false});
  auto result = test::run_process(TALVIO_EXE, {"--screen", "wifi", "--dark"}, base_env(desktop));
  ASSERT_TRUE(result.exit_code.has_value());
  EXPECT_NE(*result.exit_code, 0);
  // Only the prefix is matched; the text after the colon depends on why init failed.
  EXPECT_NE(result.err.find("fenra::run failed during init: "), std::string::npos) << result.err;
  // The theme line goes to standard output, without colour under NO_COLOR.
  EXPECT_NE(result.out.find("default theme not loadable ("), std::string::npos) << result.out;
  // No ESC byte may appear anywhere in standard output, since every colour escape sequence begins
  // with one.
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
}

TEST(Program, AnUnusableWaylandSocketFailsTheStartInsteadOfTryingTheDisplayName) {
  e2e::Desktop desktop({.compositor = false, .system_bus = false});
  // One value is not a number and one parses but names no open descriptor; each must fail with its
  // own reason.
  const std::pair<const char*, const char*> cases[] = {
      {"abc", "WAYLAND_SOCKET does not name a usable socket"},
      {"987654", "Bad file descriptor"},
  };
  for (const auto& [socket, reason] : cases) {
    // A fresh environment for each case keeps one case's WAYLAND_SOCKET out of the next.
    auto env = base_env(desktop);
    env["WAYLAND_SOCKET"] = socket;
    auto result = test::run_process(TALVIO_EXE, {}, env);
    ASSERT_TRUE(result.exit_code.has_value());
    EXPECT_NE(*result.exit_code, 0);
    EXPECT_NE(result.err.find(std::string("fenra::run failed during init: Wayland connection "
                                          "failed: ") +
                              reason),
              std::string::npos)
        << result.err;
  }
}

TEST(Program, LogFilterFromTheEnvironmentSilencesTheThemeLine) {
  e2e::Desktop desktop({.compositor = false, .system_bus = false});
  auto env = base_env(desktop);
  env["SPDLOG_LEVEL"] = "error";
  auto result = test::run_process(TALVIO_EXE, {}, env);
  // With only errors let through, the theme line is filtered out and standard output stays empty.
  EXPECT_EQ(result.out, "");
  // Dropping the filter and NO_COLOR brings the theme line back, now coloured.
  env.erase("SPDLOG_LEVEL");
  env.erase("NO_COLOR");
  result = test::run_process(TALVIO_EXE, {}, env);
  EXPECT_NE(result.out.find('\x1b'), std::string::npos) << "colour is on without NO_COLOR";
}

}  // namespace
}  // namespace talvio

namespace talvio {
namespace {

TEST(Program, SecondStartHandsItsPageToTheRunningInstanceAndExitsCleanly) {
  e2e::Desktop desktop({.compositor = false, .system_bus = false});
  auto& rig = desktop.bus();
  // Stand in for the running instance: own the name and answer Open.
  auto connection = rig.connect(test::Bus::Session);
  connection->requestName("org.talvio.Settings");
  // Open is handled on the event loop's own thread while the checks read screens on the test's
  // thread, so both take the mutex.
  std::mutex mutex;
  std::vector<std::string> screens;
  auto object = sdbus::createObject(*connection, "/org/talvio/Settings");
  object->registerMethod("Open")
      .onInterface("org.talvio.Settings")
      .implementedAs([&](const std::string& screen) {
        std::lock_guard lock(mutex);
        screens.push_back(screen);
      });
  object->finishRegistration();
  connection->enterEventLoopAsync();

  auto env = base_env(desktop);
  env["DBUS_SESSION_BUS_ADDRESS"] = rig.address(test::Bus::Session);
  auto result = test::run_process(TALVIO_EXE, {"--screen", "sound"}, env);
  // A bare --screen with no value reaches Open as an empty name.
  auto bare = test::run_process(TALVIO_EXE, {"--screen"}, env);
  connection->leaveEventLoop();

  ASSERT_TRUE(result.exit_code.has_value());
  EXPECT_EQ(*result.exit_code, 0);
  EXPECT_EQ(result.err.find("fenra::run failed"), std::string::npos) << result.err;
  EXPECT_EQ(bare.exit_code, std::optional<int>(0));
  std::lock_guard lock(mutex);
  // The order follows the two starts: sound first, then the empty name.
  EXPECT_EQ(screens, (std::vector<std::string>{"sound", ""}));
}

}  // namespace
}  // namespace talvio
