// The built program, started as a user would start it, without a compositor.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <mutex>

#include "support/bus_rig.h"
#include "support/fake_tools.h"
#include "support/process.h"
#include "support/temp_env.h"

namespace talvio {
namespace {

std::map<std::string, std::string> base_env(const test::TempDir& home,
                                            const test::FakeTools& tools) {
  return {{"HOME", home.path().string()},
          {"XDG_RUNTIME_DIR", home.path().string()},
          {"PATH", tools.bin_dir().string()},
          {"NO_COLOR", "1"},
          {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home.path() / "no-bus").string()},
          {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (home.path() / "no-bus").string()}};
}

TEST(Program, ReportsAToolkitStartFailureWithAFailureStatus) {
  test::TempDir home;
  test::FakeTools tools;
  auto result =
      test::run_process(TALVIO_EXE, {"--screen", "wifi", "--dark"}, base_env(home, tools));
  ASSERT_TRUE(result.exit_code.has_value());
  EXPECT_NE(*result.exit_code, 0);
  EXPECT_NE(result.err.find("fenra::run failed during init: "), std::string::npos) << result.err;
  // The theme line goes to standard output, without colour under NO_COLOR.
  EXPECT_NE(result.out.find("default theme not loadable ("), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
}

TEST(Program, AnUnusableWaylandSocketFailsTheStartInsteadOfTryingTheDisplayName) {
  test::TempDir home;
  test::FakeTools tools;
  const std::pair<const char*, const char*> cases[] = {
      {"abc", "WAYLAND_SOCKET does not name a usable socket"},
      {"987654", "Bad file descriptor"},
  };
  for (const auto& [socket, reason] : cases) {
    auto env = base_env(home, tools);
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
  test::TempDir home;
  test::FakeTools tools;
  auto env = base_env(home, tools);
  env["SPDLOG_LEVEL"] = "error";
  auto result = test::run_process(TALVIO_EXE, {}, env);
  EXPECT_EQ(result.out, "");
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
  test::BusRig rig(test::BusRig::Options{false});
  // Stand in for the running instance: own the name and answer Open.
  auto connection = rig.connect(test::Bus::Session);
  connection->requestName("org.talvio.Settings");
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

  test::TempDir home;
  test::FakeTools tools;
  auto env = base_env(home, tools);
  env["DBUS_SESSION_BUS_ADDRESS"] = rig.address(test::Bus::Session);
  auto result = test::run_process(TALVIO_EXE, {"--screen", "sound"}, env);
  auto bare = test::run_process(TALVIO_EXE, {"--screen"}, env);
  connection->leaveEventLoop();

  ASSERT_TRUE(result.exit_code.has_value());
  EXPECT_EQ(*result.exit_code, 0);
  EXPECT_EQ(result.err.find("fenra::run failed"), std::string::npos) << result.err;
  EXPECT_EQ(bare.exit_code, std::optional<int>(0));
  std::lock_guard lock(mutex);
  EXPECT_EQ(screens, (std::vector<std::string>{"sound", ""}));
}

}  // namespace
}  // namespace talvio
