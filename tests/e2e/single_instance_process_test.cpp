// Two starts of the built program on one private session bus: the second hands its page to the
// window of the first, which shows it, asks the compositor to raise it and ends with status 0.
// A first instance that does not answer, or a session bus that goes away, ends neither of them.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "program_fixture.h"
#include "support/compositor_peer.h"
#include "support/temp_env.h"

namespace {

using namespace std::chrono_literals;
using talvio::test::Bus;
using talvio::test::CompositorPeer;

// Waits until the predicate holds, at most `limit`.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return done();
}

// Every thread of the process has stopped (a stop signal takes effect thread by thread).
bool all_threads_stopped(pid_t pid) {
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
    std::ifstream in(task.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = stat.rfind(')');
    if (close == std::string::npos || stat.size() < close + 3 || stat[close + 2] != 'T')
      return false;
  }
  return !ec;
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(SingleInstanceProgram, SecondStartHandsOverItsPageAndEnds) {
  e2e::Desktop desktop({.system_bus = false});
  ASSERT_TRUE(desktop.start());
  auto& bus = desktop.bus();
  auto& rig = desktop.rig();
  const std::string bus_env = "DBUS_SESSION_BUS_ADDRESS=" + bus.address(Bus::Session);

  ASSERT_TRUE(desktop.launch({.env = {"SPDLOG_LEVEL=warn"}}));
  auto& first = desktop.program();
  EXPECT_TRUE(bus.name_has_owner(Bus::Session, "org.talvio.Settings"));

  // The later starts see the compositor's request socket through a stand-in.
  CompositorPeer compositor({"", ""});
  const std::vector<std::string> later_env = {
      bus_env, "XDG_RUNTIME_DIR=" + compositor.runtime_dir(),
      std::string("WAYLAND_DISPLAY=") + CompositorPeer::kDisplay};
  auto second =
      test_support::spawn({TALVIO_EXE, "--screen", "wifi"}, later_env, rig.dir(), "second");
  EXPECT_EQ(second.wait(60000ms), 0) << second.err();
  auto third = test_support::spawn({TALVIO_EXE}, later_env, rig.dir(), "third");
  EXPECT_EQ(third.wait(60000ms), 0) << third.err();
  const std::string raise = R"({"action":"activate_app_id","app_id":"talvio-settings"})";
  EXPECT_EQ(compositor.finish(), std::vector<std::string>(2, raise));

  // One window only, and the first instance still runs and ends cleanly.
  EXPECT_FALSE(rig.next_new_window(300ms));
  first.signal(SIGTERM);
  EXPECT_EQ(first.wait(60000ms), 0) << first.err();
  EXPECT_FALSE(bus.name_has_owner(Bus::Session, "org.talvio.Settings"));
  // The first window went to the page the second start asked for (the third asked for none)
  // and kept it to its end, as the page it saves on exit says.
  EXPECT_EQ(talvio::test::read_file(desktop.state_home() / "talvio-settings/state.bin"),
            std::optional<std::string>("wifi"));
}

// Stops every thread of the program and waits until they have all stopped.
::testing::AssertionResult pause(test_support::Child& program) {
  program.signal(SIGSTOP);
  if (eventually([&] { return all_threads_stopped(program.pid); }, 60000ms))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the program did not stop";
}

TEST(SingleInstanceProgram, ASecondStartEndsWhenTheRunningInstanceDoesNotAnswer) {
  e2e::Desktop desktop({.system_bus = false});
  ASSERT_TRUE(desktop.start());
  ASSERT_TRUE(desktop.launch({.env = {"NO_COLOR=1"}}));
  auto& first = desktop.program();
  ASSERT_TRUE(desktop.bus().name_has_owner(Bus::Session, "org.talvio.Settings"));

  // The first instance hangs: it keeps the name and answers nothing.
  ASSERT_TRUE(pause(first));
  // A run's end that waits for nothing: the hand-over waits three bus calls' limits.
  auto second = test_support::spawn({TALVIO_EXE, "--screen", "wifi"},
                                    desktop.env({"NO_COLOR=1", "TALVIO_TEST_TIMES=worker-end=0"}),
                                    desktop.dir(), "second");
  const pid_t second_pid = second.pid;
  // Well past the hand-over's limit.
  const int status = second.wait(60000ms);
  first.signal(SIGCONT);
  if (status < 0) {
    second.signal(SIGKILL);
    second.wait(5000ms);
  }
  EXPECT_EQ(status, 0) << second.err();
  EXPECT_EQ(count_of(second.out(), "the running instance did not answer"), 1u) << second.out();
  EXPECT_FALSE(desktop.shows_window_of(second_pid));

  // The first one goes on and ends in order.
  EXPECT_EQ(desktop.stop(), 0) << first.err();
}

TEST(SingleInstanceProgram, AStartAtAPausedWindowThatThenClosesOpensAWindowOfItsOwn) {
  e2e::Desktop desktop({.system_bus = false});
  ASSERT_TRUE(desktop.start());
  ASSERT_TRUE(desktop.launch({.env = {"NO_COLOR=1"}}));
  auto& first = desktop.program();
  ASSERT_TRUE(desktop.window_of(first.pid, true, 60000ms));

  ASSERT_TRUE(pause(first));
  auto second = test_support::spawn({TALVIO_EXE, "--light", "--screen", "wifi"},
                                    desktop.env({"NO_COLOR=1", "FENRA_FORCE_SOFTWARE=1"}),
                                    desktop.dir(), "second");
  struct Reap {
    test_support::Child& child;
    ~Reap() {
      if (child.pid > 0 && child.wait(0ms) < 0) {
        child.signal(SIGKILL);
        child.wait(5000ms);
      }
    }
  } reap_second{second};
  // Past a bus call's limit (2 s) without an answer, the start still waits on the instance.
  EXPECT_LT(second.wait(3000ms), 0) << second.out() << second.err();
  // The window is closed while its program is paused; once it runs again, it takes the close
  // before the page, refuses the page and gives the name up on its way out.
  desktop.rig().swaymsg({"[pid=" + std::to_string(first.pid) + "]", "kill"});
  first.signal(SIGCONT);
  EXPECT_EQ(first.wait(60000ms), 0) << first.out() << first.err();
  // The start runs as the instance: its own window comes up.
  EXPECT_TRUE(desktop.window_of(second.pid, true, 60000ms)) << second.out() << second.err();
  EXPECT_TRUE(desktop.bus().name_has_owner(Bus::Session, "org.talvio.Settings"));
  second.signal(SIGTERM);
  EXPECT_EQ(second.wait(60000ms), 0) << second.err();
}

TEST(SingleInstanceProgram, AStartWhileTheSessionBusHangsOpensItsWindowWithoutTheService) {
  e2e::Desktop desktop({.system_bus = false});
  ASSERT_TRUE(desktop.start());
  desktop.bus().freeze_bus(Bus::Session);
  struct Thaw {
    e2e::Desktop& desktop;
    ~Thaw() { desktop.bus().thaw_bus(Bus::Session); }
  } thaw{desktop};
  // The bus keeps the start's connection and never lets it in: past the handshake's limit the
  // start runs on, as without a session bus.
  ASSERT_TRUE(desktop.launch({.env = {"NO_COLOR=1"}, .limit = 60000ms}));
  auto& program = desktop.program();
  EXPECT_EQ(count_of(program.out(), "the session bus did not let this start in"), 1u)
      << program.out();
  EXPECT_TRUE(desktop.settled_shot());
  EXPECT_EQ(desktop.stop(60000ms), 0) << program.out() << program.err();
}

TEST(SingleInstanceProgram, TheSessionBusGoingAwayLeavesTheWindowRunning) {
  e2e::Desktop desktop({.system_bus = false});
  ASSERT_TRUE(desktop.start());
  ASSERT_TRUE(desktop.launch({.env = {"NO_COLOR=1"}}));
  auto& program = desktop.program();
  ASSERT_TRUE(desktop.bus().name_has_owner(Bus::Session, "org.talvio.Settings"));

  desktop.bus().kill_bus(Bus::Session);
  const std::string lost = "session bus lost";
  EXPECT_TRUE(eventually([&] { return count_of(program.out(), lost) > 0; }, 60000ms))
      << program.out() << program.err();
  // Still there, still drawing, and said so once.
  EXPECT_LT(program.wait(0ms), 0) << program.err();
  EXPECT_TRUE(desktop.settled_shot());
  EXPECT_EQ(count_of(program.out(), lost), 1u) << program.out();
  EXPECT_EQ(desktop.stop(), 0) << program.err();
}

TEST(SingleInstanceProgram, AClosedWindowLeavesTheScreenAndTheProcessEndsWhileTheBusHangs) {
  e2e::Desktop desktop({.system_bus = false});
  ASSERT_TRUE(desktop.start());
  ASSERT_TRUE(desktop.launch({.env = {"NO_COLOR=1"}}));
  auto& program = desktop.program();
  ASSERT_TRUE(desktop.bus().name_has_owner(Bus::Session, "org.talvio.Settings"));
  ASSERT_TRUE(desktop.window_of(program.pid, true, 60000ms));

  // The session bus hangs: it keeps every connection and answers nothing.
  desktop.bus().freeze_bus(Bus::Session);
  struct Thaw {
    e2e::Desktop& desktop;
    ~Thaw() { desktop.bus().thaw_bus(Bus::Session); }
  } thaw{desktop};
  const auto closed = std::chrono::steady_clock::now();
  desktop.rig().swaymsg({"[app_id=talvio-settings]", "kill"});
  // Both well short of the 25 s a bus call waits for its answer unless told otherwise.
  EXPECT_TRUE(desktop.window_of(program.pid, false, 20000ms)) << "the closed window stayed";
  const auto gone = std::chrono::steady_clock::now();
  EXPECT_EQ(program.wait(20000ms), 0) << program.out() << program.err();
  const auto ms = [&](auto at) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(at - closed).count());
  };
  RecordProperty("close_to_window_gone_ms", ms(gone));
  RecordProperty("close_to_exit_ms", ms(std::chrono::steady_clock::now()));
}

}  // namespace
