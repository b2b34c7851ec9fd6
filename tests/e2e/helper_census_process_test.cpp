// The real program under a private headless sway with fake tools: once it has ended on
// SIGTERM, no process of its session is left (the text-scale monitor and any tool still
// running among them), and the tools it started saw default signal handling. Ending while its
// workers are inside tool calls is a clean exit every time.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "program_fixture.h"
#include "support/temp_env.h"

namespace {

using namespace std::chrono_literals;

// "pid command" of every process whose session is `sid`.
std::vector<std::string> session_members(pid_t sid) {
  std::vector<std::string> members;
  DIR* proc = ::opendir("/proc");
  if (!proc) return members;
  while (dirent* e = ::readdir(proc)) {
    const std::string name = e->d_name;
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process may end between the listing and the read: it is then no member.
    const auto text = talvio::test::read_file("/proc/" + name + "/stat");
    if (!text) continue;
    const std::string& stat = *text;
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    long ppid = 0, pgrp = 0, session = 0;
    rest >> state >> ppid >> pgrp >> session;
    if (session == sid) members.push_back(name + " " + stat.substr(0, close + 1));
  }
  ::closedir(proc);
  return members;
}

// Members of the session, waiting up to `limit` for it to empty.
std::vector<std::string> remaining_members(pid_t sid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  auto members = session_members(sid);
  while (!members.empty() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(50ms);
    members = session_members(sid);
  }
  return members;
}

TEST(HelperCensus, NoProcessOfTheProgramsSessionOutlivesItAfterSigterm) {
  e2e::Desktop desktop({.system_bus = false});
  ASSERT_TRUE(desktop.start());
  auto& tools = desktop.tools();
  // The text-scale monitor runs until it is ended; every tool notes its signal state (whole:
  // a tool killed while noting leaves the previous note).
  const std::string note =
      "grep -E '^Sig(Ign|Blk)' /proc/self/status > \"$FAKE_DIR/.sig.$$\" && "
      "mv \"$FAKE_DIR/.sig.$$\" \"$FAKE_DIR/signals.$n\"\n";
  tools.install_script("gsettings", note +
                                        "if [ \"$1\" = monitor ]; then exec sleep 301; fi\n"
                                        "echo 1.0\n");
  // A modem query that never answers: the snapshot may be inside it when the program ends.
  tools.install_script("mmcli", note + "exec sleep 300\n");

  // setsid: the program leads a session of its own, so its session id finds all it started.
  e2e::Launch launch;
  launch.argv = {"setsid", TALVIO_EXE, "--light"};
  ASSERT_TRUE(desktop.launch(launch));
  auto& win = desktop.program();
  const pid_t session = win.pid;  // the process is gone, and its id with it, once reaped

  // While it runs, the monitor is one of its session.
  const auto running_end = std::chrono::steady_clock::now() + 10s;
  bool monitor_seen = false;
  while (!monitor_seen && std::chrono::steady_clock::now() < running_end) {
    for (const auto& m : session_members(session)) {
      const auto cmdline =
          talvio::test::read_file("/proc/" + m.substr(0, m.find(' ')) + "/cmdline");
      if (cmdline && cmdline->find("301") != std::string::npos) monitor_seen = true;
    }
    if (!monitor_seen) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(monitor_seen);

  win.signal(SIGTERM);
  ASSERT_EQ(win.wait(10000ms), 0) << win.err();
  const auto left = remaining_members(session, 5000ms);
  EXPECT_TRUE(left.empty()) << "left behind: " << (left.empty() ? "" : left.front());

  const auto signals = talvio::test::read_file(tools.bin_dir() / "signals.gsettings");
  ASSERT_TRUE(signals) << "gsettings calls: " << tools.calls("gsettings").size() << "\n"
                       << win.err();
  EXPECT_EQ(*signals, "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

TEST(HelperCensus, EndingWhileWorkersAreInsideToolCallsIsACleanExitEveryTime) {
  e2e::Desktop desktop({.system_bus = false});
  ASSERT_TRUE(desktop.start());

  // Tools that never answer: the snapshot, the start-up reads and the lanes are inside them
  // when the program is told to end.
  auto& tools = desktop.tools();
  tools.install_script("gsettings", "if [ \"$1\" = monitor ]; then exec sleep 301; fi\necho 1.0\n");
  for (const char* tool : {"mmcli", "wpctl", "brightnessctl", "powerprofilesctl", "rfkill", "ip",
                           "timedatectl", "df", "bluetoothctl", "nmcli"})
    tools.install_script(tool, "exec sleep 300\n");

  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE("start " + std::to_string(run + 1));
    ASSERT_TRUE(desktop.launch());
    auto& win = desktop.program();
    // Different moments of the start-up work each time.
    std::this_thread::sleep_for(std::chrono::milliseconds(37 * (run % 8)));
    win.signal(SIGTERM);
    const int status = win.wait(30000ms);
    const std::string err = win.err();
    ASSERT_EQ(status, 0) << err;
    EXPECT_NE(err.find("exiting cleanly"), std::string::npos) << err;
    // The workers were joined, so the normal return path (and its teardown) ran.
    EXPECT_EQ(win.out().find("still busy at exit"), std::string::npos) << win.out();
  }
}

}  // namespace
