// The built program, started as a user would start it, without a compositor.
#include <gtest/gtest.h>

#include "support/fake_tools.h"
#include "support/process.h"
#include "support/temp_env.h"

namespace talvio {
namespace {

// Points home and runtime directory at the temporary directory, PATH at the fake tools' bin
// directory alone, and both D-Bus addresses at a socket path inside the temporary home, so no tool
// is looked up on the host's PATH and neither bus address names a host bus.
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
  // rfind from position 0 can only match at the very start, so this checks that standard error
  // begins with the failure message.
  EXPECT_EQ(result.err.rfind("fenra::run failed during init: ", 0), 0u) << result.err;
  // The theme line goes to standard output, without colour under NO_COLOR.
  EXPECT_NE(result.out.find("default theme not loadable ("), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
}

TEST(Program, LogFilterFromTheEnvironmentSilencesTheThemeLine) {
  test::TempDir home;
  test::FakeTools tools;
  auto env = base_env(home, tools);
  env["SPDLOG_LEVEL"] = "error";
  auto result = test::run_process(TALVIO_EXE, {}, env);
  EXPECT_EQ(result.out, "");
  env.erase("SPDLOG_LEVEL");
  // With the filter gone the theme line prints again, and dropping NO_COLOR as well must bring
  // back the escape byte that starts a colour sequence.
  env.erase("NO_COLOR");
  result = test::run_process(TALVIO_EXE, {}, env);
  EXPECT_NE(result.out.find('\x1b'), std::string::npos) << "colour is on without NO_COLOR";
}

}  // namespace
}  // namespace talvio
