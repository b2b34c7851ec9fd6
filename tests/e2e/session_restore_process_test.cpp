// The real program's page across runs under a private headless sway: an orderly exit keeps the
// page for a requested restore, a fresh start chooses its own page, and a crashed run's page
// comes back.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <thread>

#include "program_fixture.h"
#include "support/temp_env.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using talvio::test::read_file;
using talvio::test::write_file;

TEST(SessionRestoreProcess, PageComesBackOnRequestOrAfterACrashOnly) {
  e2e::Desktop desktop({.system_bus = false});
  ASSERT_TRUE(desktop.start());
  const fs::path dir = desktop.state_home() / "talvio-settings";

  struct Run {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::string> restore_var;
    // Written before the run: a previous run that crashed on this page.
    std::optional<std::string> crashed_on;
    std::string page_at_exit;
  } runs[] = {
      {"navigated by the command line", {"--screen", "wifi"}, std::nullopt, std::nullopt, "wifi"},
      {"restore asked after an orderly exit", {}, "1", std::nullopt, "wifi"},
      {"fresh start after an orderly exit", {}, std::nullopt, std::nullopt, "home"},
      {"restore value other than 1", {}, "true", std::nullopt, "home"},
      {"after a crash", {}, std::nullopt, "sound", "sound"},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.name);
    if (r.crashed_on) {
      write_file(dir / "state.bin", *r.crashed_on);
      write_file(dir / "session.json",
                 R"({"version":1,"session_id":null,"clean_exit":false,"pid":0})");
    }
    e2e::Launch launch{.args = r.args};
    if (r.restore_var) launch.env.push_back("FENRA_SESSION_RESTORE=" + *r.restore_var);
    ASSERT_TRUE(desktop.launch(launch));
    auto& win = desktop.program();
    const pid_t pid = win.pid;
    // While running, the record says the run is in progress, written by this process once its
    // first frame is on screen.
    const std::string running =
        R"({"version":1,"session_id":null,"clean_exit":false,"pid":)" + std::to_string(pid) + "}";
    for (int i = 0; i < 100 && read_file(dir / "session.json") != running; ++i)
      std::this_thread::sleep_for(50ms);
    EXPECT_EQ(read_file(dir / "session.json"), running);
    win.signal(SIGTERM);
    ASSERT_EQ(win.wait(10000ms), 0) << win.err();
    EXPECT_EQ(read_file(dir / "state.bin"), r.page_at_exit);
    EXPECT_EQ(
        read_file(dir / "session.json"),
        R"({"version":1,"session_id":null,"clean_exit":true,"pid":)" + std::to_string(pid) + "}");
  }
}

}  // namespace
