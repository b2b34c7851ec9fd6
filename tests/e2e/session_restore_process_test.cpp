// The real program's page across runs under a private headless sway: an orderly exit keeps the
// page for a requested restore, a fresh start chooses its own page, and a crashed run's page
// comes back. Session files grown without bound are refused unread, and a crash record naming
// a process that is not this program leaves session saving on.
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

// What the program records while it runs: its own pid, the run in progress. Waits for it.
bool records_run_in_progress(const fs::path& dir, pid_t pid) {
  const std::string running =
      R"({"version":1,"session_id":null,"clean_exit":false,"pid":)" + std::to_string(pid) + "}";
  for (int i = 0; i < 200 && read_file(dir / "session.json") != running; ++i)
    std::this_thread::sleep_for(50ms);
  return read_file(dir / "session.json") == running;
}

TEST(SessionRestoreProcess, AnOversizedStateFileIsRefusedUnreadAtStart) {
  e2e::Desktop desktop({.system_bus = false});
  ASSERT_TRUE(desktop.start());
  const fs::path dir = desktop.state_home() / "talvio-settings";
  fs::create_directories(dir);
  // A crashed run whose state file grew to half a gigabyte (sparse: no room on the disk).
  write_file(dir / "state.bin", "sound");
  fs::resize_file(dir / "state.bin", 512ull << 20);
  write_file(dir / "session.json", R"({"version":1,"session_id":null,"clean_exit":false,"pid":0})");
  ASSERT_TRUE(desktop.launch());
  auto& win = desktop.program();
  EXPECT_TRUE(records_run_in_progress(dir, win.pid))
      << read_file(dir / "session.json").value_or("");
  // The file was never taken into memory.
  const auto peak = e2e::process_status_kb(win.pid, "VmHWM");
  ASSERT_TRUE(peak);
  EXPECT_LT(*peak, 400u * 1024) << "peak resident set in kB";
  win.signal(SIGTERM);
  ASSERT_EQ(win.wait(10000ms), 0) << win.err();
  EXPECT_NE(win.err().find("[fenra session] skipping " + (dir / "state.bin").string() +
                           ": larger than 1048576 bytes"),
            std::string::npos)
      << win.err();
  // Nothing was restored: the run started at home and saved that.
  EXPECT_EQ(read_file(dir / "state.bin"), "home");
}

TEST(SessionRestoreProcess, ACrashRecordNamingAnotherProgramsProcessLeavesSavingOn) {
  e2e::Desktop desktop({.system_bus = false});
  ASSERT_TRUE(desktop.start());
  const fs::path dir = desktop.state_home() / "talvio-settings";
  fs::create_directories(dir);
  // The crashed run's pid now belongs to a process of another program.
  test_support::Child other =
      test_support::spawn({"sleep", "120"}, {}, desktop.dir(), "other-program");
  ASSERT_GT(other.pid, 0);
  write_file(dir / "state.bin", "sound");
  write_file(dir / "session.json", R"({"version":1,"session_id":null,"clean_exit":false,"pid":)" +
                                       std::to_string(other.pid) + "}");
  ASSERT_TRUE(desktop.launch());
  auto& win = desktop.program();
  const pid_t pid = win.pid;
  EXPECT_TRUE(records_run_in_progress(dir, pid)) << read_file(dir / "session.json").value_or("");
  win.signal(SIGTERM);
  ASSERT_EQ(win.wait(10000ms), 0) << win.err();
  other.signal(SIGKILL);
  other.wait(5000ms);
  EXPECT_EQ(win.err().find("another instance"), std::string::npos) << win.err();
  // The crashed run's page came back, and the orderly exit was recorded.
  EXPECT_EQ(read_file(dir / "state.bin"), "sound");
  EXPECT_EQ(
      read_file(dir / "session.json"),
      R"({"version":1,"session_id":null,"clean_exit":true,"pid":)" + std::to_string(pid) + "}");
}

}  // namespace
