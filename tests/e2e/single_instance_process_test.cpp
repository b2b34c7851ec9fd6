// Two starts of the built program on one private session bus: the second hands its page to the
// window of the first, which shows it, asks the compositor to raise it and ends with status 0.
// A first instance that does not answer, or a session bus that goes away, ends neither of them.
// Starts at a window whose loop is held up end on the last page asked for, a page asked for
// while the first window is still starting is shown once it runs, and a first run that ends
// before its loop ever turns leaves the later start to open its own window.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "program_fixture.h"
#include "support/compositor_peer.h"
#include "support/socket_server.h"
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

// Ends the children still running when the scope ends, a test's failure included.
struct Reaped {
  std::vector<test_support::Child*> children;
  ~Reaped() {
    for (auto* child : children) {
      if (child->pid > 0 && child->wait(0ms) < 0) {
        child->signal(SIGKILL);
        child->wait(60000ms);
      }
    }
  }
};

// A message as dbus-monitor shows it: its kind ("method call", "method return", "error"), the
// header fields read here, and its first string argument, once written out.
struct BusMessage {
  std::string kind, sender, destination, serial, reply_serial, member;
  std::optional<std::string> argument;
};

// The value of one field of a dbus-monitor header line ("sender=:1.5 -> ..."), empty if none.
std::string header_field(const std::string& header, const std::string& name) {
  const auto at = header.find(" " + name + "=");
  if (at == std::string::npos) return {};
  const auto begin = at + name.size() + 2;
  return header.substr(begin, header.find_first_of(" ;", begin) - begin);
}

// The Open calls the session bus routes to the running instance and the answers to them, in
// the order the bus routes them, as dbus-monitor sees them. It writes each message out whole
// as soon as it sees it, answers to a start that has already gone included.
class OpenCalls {
 public:
  OpenCalls(const std::string& bus_address, const std::string& dir)
      : monitor_(
            test_support::spawn({"/usr/bin/dbus-monitor", "--address", bus_address,
                                 "type='method_call',interface='org.talvio.Settings',member='Open'",
                                 "type='method_return'", "type='error'"},
                                {}, dir, "open-calls")) {}
  ~OpenCalls() {
    if (monitor_.pid > 0) {
      monitor_.signal(SIGKILL);
      monitor_.wait(60000ms);
    }
  }
  OpenCalls(const OpenCalls&) = delete;
  OpenCalls& operator=(const OpenCalls&) = delete;

  // Whether the monitor watches the bus: becoming a monitor, it loses its own name, and the
  // bus tells it so.
  bool watching() const { return monitor_.out().find("member=NameLost") != std::string::npos; }
  // The page of each Open call seen so far, oldest first.
  std::vector<std::string> screens() const {
    std::vector<std::string> out;
    for (const auto& call : calls()) out.push_back(*call.argument);
    return out;
  }
  // Whether each Open call seen so far has had its answer, whether its caller was still there
  // to take it or not.
  bool all_answered() const {
    const auto seen = messages();
    return std::all_of(seen.begin(), seen.end(), [&](const BusMessage& m) {
      return !is_open(m) || answer_to(seen, m) != nullptr;
    });
  }
  // The page of the Open call the instance is answering now: it answers one at a time, in the
  // order the bus hands them over, so that is the oldest one not answered yet. Its place in
  // screens() goes to `index`.
  std::optional<std::string> serving(std::size_t* index = nullptr) const {
    const auto seen = messages();
    std::size_t n = 0;
    for (const auto& m : seen) {
      if (!is_open(m)) continue;
      if (answer_to(seen, m) == nullptr) {
        if (index != nullptr) *index = n;
        return m.argument;
      }
      ++n;
    }
    return std::nullopt;
  }
  // The pages of the Open calls answered so far, in the order of their answers, each with
  // whether it was taken (an empty reply) or refused (an error: busy, closing).
  std::vector<std::pair<std::string, bool>> answered() const {
    const auto seen = messages();
    std::vector<std::pair<std::string, bool>> out;
    for (const auto& m : seen) {
      if (m.kind != "method return" && m.kind != "error") continue;
      for (const auto& call : seen) {
        if (is_open(call) && answer_to(seen, call) == &m)
          out.emplace_back(*call.argument, m.kind == "method return");
      }
    }
    return out;
  }
  std::string log() const { return monitor_.out() + monitor_.err(); }

 private:
  static bool is_open(const BusMessage& m) { return m.kind == "method call" && m.member == "Open"; }
  static const BusMessage* answer_to(const std::vector<BusMessage>& seen, const BusMessage& call) {
    for (const auto& m : seen) {
      if ((m.kind == "method return" || m.kind == "error") && m.destination == call.sender &&
          m.reply_serial == call.serial)
        return &m;
    }
    return nullptr;
  }
  std::vector<BusMessage> calls() const {
    std::vector<BusMessage> out;
    for (auto& m : messages())
      if (is_open(m)) out.push_back(std::move(m));
    return out;
  }
  // The messages written out whole so far.
  std::vector<BusMessage> messages() const {
    std::string text = monitor_.out();
    // Up to the last whole line.
    text.resize(text.find_last_of('\n') + 1);
    std::vector<BusMessage> out;
    std::istringstream lines(text);
    const std::string argument = "   string \"";
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line[0] != ' ') {
        out.push_back({.kind = line.substr(0, line.find(" time=")),
                       .sender = header_field(line, "sender"),
                       .destination = header_field(line, "destination"),
                       .serial = header_field(line, "serial"),
                       .reply_serial = header_field(line, "reply_serial"),
                       .member = header_field(line, "member"),
                       .argument = std::nullopt});
      } else if (!out.empty() && !out.back().argument && line.rfind(argument, 0) == 0 &&
                 line.size() > argument.size()) {
        out.back().argument = line.substr(argument.size(), line.size() - argument.size() - 1);
      }
    }
    // A call whose argument is not written yet is still being written.
    if (!out.empty() && is_open(out.back()) && !out.back().argument) out.pop_back();
    return out;
  }

  test_support::Child monitor_;
};

// Keeps one thread of a child process stopped under ptrace while its other threads run on:
// the program's main thread, which runs the window's loop, then stands as it does behind a long
// piece of work, and the thread that serves the bus goes on answering. Let go at the latest when
// the hold goes. Hold and release from the same thread: the tracer is that thread.
class ThreadHold {
 public:
  explicit ThreadHold(pid_t tid) : tid_(tid) {}
  ~ThreadHold() { release(); }
  ThreadHold(const ThreadHold&) = delete;
  ThreadHold& operator=(const ThreadHold&) = delete;

  // Returns once the thread has stopped.
  ::testing::AssertionResult hold() {
    if (::ptrace(PTRACE_SEIZE, tid_, nullptr, nullptr) != 0)
      return ::testing::AssertionFailure()
             << "cannot trace " << tid_ << ": " << std::strerror(errno);
    seized_ = true;
    if (::ptrace(PTRACE_INTERRUPT, tid_, nullptr, nullptr) != 0)
      return ::testing::AssertionFailure()
             << "cannot stop " << tid_ << ": " << std::strerror(errno);
    for (;;) {
      int status = 0;
      if (::waitpid(tid_, &status, __WALL) != tid_ || !WIFSTOPPED(status)) {
        seized_ = false;
        return ::testing::AssertionFailure() << "the thread ended instead of stopping";
      }
      if (status >> 16 == PTRACE_EVENT_STOP) return ::testing::AssertionSuccess();
      // A signal came before the stop: it is delivered as it would have been, and the stop
      // follows.
      (void)::ptrace(PTRACE_CONT, tid_, nullptr, WSTOPSIG(status));
    }
  }
  void release() {
    if (std::exchange(seized_, false)) (void)::ptrace(PTRACE_DETACH, tid_, nullptr, nullptr);
  }

 private:
  pid_t tid_;
  bool seized_ = false;
};

// Keeps the compositor stopped (SIGSTOP) until release() or the end of the scope: a client that
// connects meanwhile waits in its first round trip, before any window or loop of its own.
class CompositorPause {
 public:
  explicit CompositorPause(const test_support::SwayRig& rig) {
    std::ifstream in(rig.dir() + "/sway.pid");
    in >> pid_;
  }
  ~CompositorPause() { release(); }
  CompositorPause(const CompositorPause&) = delete;
  CompositorPause& operator=(const CompositorPause&) = delete;

  // Returns once every thread of the compositor has stopped.
  ::testing::AssertionResult pause() {
    if (pid_ <= 0 || ::kill(pid_, SIGSTOP) != 0)
      return ::testing::AssertionFailure() << "cannot stop sway (" << pid_ << ")";
    paused_ = true;
    if (eventually([&] { return all_threads_stopped(pid_); }, 60000ms))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "sway did not stop";
  }
  void release() {
    if (std::exchange(paused_, false)) ::kill(pid_, SIGCONT);
  }

 private:
  pid_t pid_ = -1;
  bool paused_ = false;
};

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

// The bus keeps the start's connection and never lets it in: past the handshake's limit (5 s)
// the start runs on, as without a session bus, whatever the D-Bus library does with the wait it
// is in. With the preload, a signal does not end that wait, as in newer versions of the library,
// which would wait out their own authentication limit (90 s).
class AStartWhileTheSessionBusHangs : public ::testing::TestWithParam<bool> {};

TEST_P(AStartWhileTheSessionBusHangs, OpensItsWindowWithoutTheService) {
  const bool wait_outlasts_signals = GetParam();
  e2e::Desktop desktop({.system_bus = false});
  ASSERT_TRUE(desktop.start());
  desktop.bus().freeze_bus(Bus::Session);
  struct Thaw {
    e2e::Desktop& desktop;
    ~Thaw() { desktop.bus().thaw_bus(Bus::Session); }
  } thaw{desktop};
  std::vector<std::string> env = {"NO_COLOR=1"};
  if (wait_outlasts_signals) env.push_back(std::string("LD_PRELOAD=") + RESTART_INTERRUPTED_POLL);
  const auto launched = std::chrono::steady_clock::now();
  ASSERT_TRUE(desktop.launch({.env = env, .limit = 60000ms}));
  RecordProperty("launch_to_window_ms",
                 static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - launched)
                                      .count()));
  auto& program = desktop.program();
  EXPECT_EQ(count_of(program.out(), "the session bus did not let this start in"), 1u)
      << program.out();
  EXPECT_TRUE(desktop.settled_shot());
  // The bus is still frozen: the handshake is still inside the library when the program ends.
  EXPECT_EQ(desktop.stop(60000ms), 0) << program.out() << program.err();
  EXPECT_EQ(count_of(program.out(), "the session bus handshake is still waiting at exit"), 1u)
      << program.out();
}

INSTANTIATE_TEST_SUITE_P(SingleInstanceProgram, AStartWhileTheSessionBusHangs, ::testing::Bool(),
                         [](const auto& info) {
                           return std::string(info.param ? "WaitNotEndedBySignals"
                                                         : "WaitEndedBySignals");
                         });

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

// Starts ask for their pages, one after the other, while the window's loop is held up: each
// Open waits its second for the loop and is answered busy, and its start offers the page again.
// The loop comes back while the instance answers the named start's Open, after the last start
// first asked: whichever page the loop then finds first, the window ends on the last page asked
// for. A start that asks for no page, or for one that does not exist, hides none.
struct HeldUpCase {
  const char* name;
  std::vector<std::optional<std::string>> starts;  // each one's --screen, if any
  std::string let_go_at;                           // the page of the Open served at the let-go
  std::string ends_on;
};

void PrintTo(const HeldUpCase& c, std::ostream* os) {
  *os << c.name;
}

class StartsAtAHeldUpWindow : public ::testing::TestWithParam<HeldUpCase> {};

TEST_P(StartsAtAHeldUpWindow, EndOnTheLastPageAskedFor) {
  const HeldUpCase& c = GetParam();
  e2e::Desktop desktop({.system_bus = false});
  ASSERT_TRUE(desktop.start());
  auto& bus = desktop.bus();
  ASSERT_TRUE(desktop.launch({.env = {"NO_COLOR=1"}}));
  auto& first = desktop.program();
  ASSERT_TRUE(desktop.window_of(first.pid, true, 60000ms));
  ASSERT_TRUE(bus.name_has_owner(Bus::Session, "org.talvio.Settings"));

  OpenCalls calls(bus.address(Bus::Session), desktop.dir());
  ASSERT_TRUE(eventually([&] { return calls.watching(); }, 60000ms)) << calls.log();

  // The window's loop stands still while the service goes on.
  ThreadHold loop(first.pid);
  ASSERT_TRUE(loop.hold());
  CompositorPeer compositor(std::vector<std::string>(c.starts.size(), ""));
  const std::vector<std::string> later_env = {
      "DBUS_SESSION_BUS_ADDRESS=" + bus.address(Bus::Session),
      "XDG_RUNTIME_DIR=" + compositor.runtime_dir(),
      std::string("WAYLAND_DISPLAY=") + CompositorPeer::kDisplay, "NO_COLOR=1",
      // A hand-over of a minute (three times a run's end and a bus call): each start keeps
      // offering its page until the loop comes back, however slowly the starts come up.
      "TALVIO_TEST_TIMES=worker-end=20000"};
  std::vector<test_support::Child> starts;
  starts.reserve(c.starts.size());
  Reaped reaped;
  // Each start comes once the one before has asked: the order in which they first asked is
  // known.
  std::size_t last_first_asked = 0;
  for (const auto& screen : c.starts) {
    std::vector<std::string> argv = {TALVIO_EXE};
    if (screen) argv.insert(argv.end(), {"--screen", *screen});
    starts.push_back(test_support::spawn(argv, later_env, desktop.dir(),
                                         "start-" + std::to_string(starts.size())));
    reaped.children.push_back(&starts.back());
    const std::string asked = screen.value_or("");
    ASSERT_TRUE(eventually(
        [&] {
          const auto screens = calls.screens();
          const auto at = std::find(screens.begin(), screens.end(), asked);
          last_first_asked = static_cast<std::size_t>(at - screens.begin());
          return at != screens.end();
        },
        60000ms))
        << asked << "\n"
        << calls.log() << starts.back().out() << starts.back().err();
  }
  // The loop comes back while the instance answers the case's start, after the last one first
  // asked.
  ASSERT_TRUE(eventually(
      [&] {
        std::size_t index = 0;
        return calls.serving(&index) == c.let_go_at && index >= last_first_asked;
      },
      60000ms))
      << calls.log();
  loop.release();

  bool all_ended = true;
  for (auto& start : starts) {
    const int status = start.wait(60000ms);
    all_ended = all_ended && status == 0;
    EXPECT_EQ(status, 0) << start.out() << start.err();
  }
  // The Open the loop took first is the one it came back during: the case tested its moment.
  ASSERT_TRUE(eventually([&] { return calls.all_answered(); }, 60000ms)) << calls.log();
  const auto answers = calls.answered();
  const auto taken = std::find_if(answers.begin(), answers.end(),
                                  [](const auto& answer) { return answer.second; });
  ASSERT_NE(taken, answers.end()) << calls.log();
  EXPECT_EQ(taken->first, c.let_go_at) << calls.log();
  // Each start asked the compositor to raise the one window, and none opened one of its own.
  if (all_ended) {
    const std::string raise = R"({"action":"activate_app_id","app_id":"talvio-settings"})";
    EXPECT_EQ(compositor.finish(), std::vector<std::string>(c.starts.size(), raise));
  }
  EXPECT_EQ(count_of(desktop.rig().swaymsg({"-t", "get_tree"}), "\"app_id\": \"talvio-settings\""),
            1u);
  EXPECT_EQ(desktop.stop(), 0) << first.err();
  // The page the window kept to its end.
  EXPECT_EQ(talvio::test::read_file(desktop.state_home() / "talvio-settings/state.bin"),
            std::optional<std::string>(c.ends_on))
      << calls.log();
}

INSTANTIATE_TEST_SUITE_P(
    SingleInstanceProgram, StartsAtAHeldUpWindow,
    ::testing::Values(
        HeldUpCase{
            "ThreePagesLetGoWhileWifiIsServed", {"wifi", "sound", "battery"}, "wifi", "battery"},
        HeldUpCase{
            "ThreePagesLetGoWhileSoundIsServed", {"wifi", "sound", "battery"}, "sound", "battery"},
        HeldUpCase{"WifiThenNoPageLetGoWhileTheLaterIsServed", {"wifi", std::nullopt}, "", "wifi"},
        HeldUpCase{"BatteryThenAnUnknownPageLetGoWhileTheLaterIsServed",
                   {"battery", "no-such-page"},
                   "no-such-page",
                   "battery"}),
    [](const auto& info) { return std::string(info.param.name); });

// Whether the monitor has seen the instance answer an Open for `page` busy: it has not taken
// the page (yet).
bool answered_busy(const OpenCalls& calls, const std::string& page) {
  const auto answers = calls.answered();
  return std::find(answers.begin(), answers.end(), std::make_pair(page, false)) != answers.end();
}

// A desktop whose session bus is watched for Open calls, for a first start that owns the name
// before its window's loop has ever turned.
class FirstStartBeforeItsLoop : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(desktop.start());
    calls.emplace(desktop.bus().address(Bus::Session), desktop.dir());
    ASSERT_TRUE(eventually([&] { return calls->watching(); }, 60000ms)) << calls->log();
  }
  // Starts the first program with these entries in its environment; true once it owns the name.
  ::testing::AssertionResult start_first(const std::vector<std::string>& env) {
    first = test_support::spawn({TALVIO_EXE, "--light"}, desktop.env(env), desktop.dir(), "first");
    if (eventually(
            [&] { return desktop.bus().name_has_owner(Bus::Session, "org.talvio.Settings"); },
            60000ms))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << first.out() << first.err();
  }

  e2e::Desktop desktop{{.system_bus = false}};
  std::optional<OpenCalls> calls;
  test_support::Child first;
  Reaped reaped{{&first}};
};

// A first start owns the name and then waits for the compositor's first answer, before its
// window's loop has ever turned; a second start asks for Wi-Fi meanwhile. It is told its page is
// taken only once the first turn has taken it. Should the compositor come back only after the
// start's hand-over, the start ends with its one line, and the page is shown all the same.
class APageAskedForWhileTheFirstWindowStarts : public FirstStartBeforeItsLoop {};

TEST_P(APageAskedForWhileTheFirstWindowStarts, IsShownOnceItRuns) {
  const bool back_within_hand_over = GetParam();
  auto& bus = desktop.bus();
  OpenCalls& calls = *this->calls;
  CompositorPause compositor_stopped(desktop.rig());
  ASSERT_TRUE(compositor_stopped.pause());
  ASSERT_TRUE(start_first({"NO_COLOR=1", "FENRA_FORCE_SOFTWARE=1"}));

  CompositorPeer compositor({""});
  // A minute's hand-over (a run's end of 20 s), or one that waits for nothing (three bus calls'
  // limits, 6 s).
  auto second = test_support::spawn(
      {TALVIO_EXE, "--screen", "wifi"},
      {"DBUS_SESSION_BUS_ADDRESS=" + bus.address(Bus::Session),
       "XDG_RUNTIME_DIR=" + compositor.runtime_dir(),
       std::string("WAYLAND_DISPLAY=") + CompositorPeer::kDisplay, "NO_COLOR=1",
       std::string("TALVIO_TEST_TIMES=worker-end=") + (back_within_hand_over ? "20000" : "0")},
      desktop.dir(), "second");
  // Made after the start, so it ends the start before the start itself is destroyed.
  Reaped second_reaped{{&second}};
  // Not taken while the loop has not turned: the start offers its page again.
  ASSERT_TRUE(eventually([&] { return answered_busy(calls, "wifi"); }, 60000ms)) << calls.log();
  int status = -1;
  if (back_within_hand_over) {
    EXPECT_LT(second.wait(0ms), 0) << second.out() << second.err();
    compositor_stopped.release();
    status = second.wait(60000ms);
    EXPECT_EQ(count_of(second.out(), "the running instance"), 0u) << second.out();
  } else {
    status = second.wait(60000ms);
    EXPECT_EQ(count_of(second.out(), "the running instance was busy"), 1u) << second.out();
    // Every offer was refused; the page stays for the first turn that may still come.
    EXPECT_TRUE(eventually([&] { return calls.all_answered(); }, 60000ms)) << calls.log();
    for (const auto& answer : calls.answered()) EXPECT_FALSE(answer.second) << calls.log();
    compositor_stopped.release();
  }
  EXPECT_EQ(status, 0) << second.out() << second.err();
  if (status == 0) {
    const std::string raise = R"({"action":"activate_app_id","app_id":"talvio-settings"})";
    EXPECT_EQ(compositor.finish(), std::vector<std::string>{raise});
  }
  EXPECT_TRUE(desktop.window_of(first.pid, true, 60000ms)) << first.out() << first.err();
  first.signal(SIGTERM);
  EXPECT_EQ(first.wait(60000ms), 0) << first.out() << first.err();
  EXPECT_EQ(talvio::test::read_file(desktop.state_home() / "talvio-settings/state.bin"),
            std::optional<std::string>("wifi"));
}

INSTANTIATE_TEST_SUITE_P(SingleInstanceProgram, APageAskedForWhileTheFirstWindowStarts,
                         ::testing::Bool(), [](const auto& info) {
                           return std::string(info.param ? "ComingBackWithinTheHandOver"
                                                         : "ComingBackAfterTheHandOver");
                         });

// A first start owns the name and waits for its compositor, its loop never turned, when a second
// start asks for Wi-Fi; then the first run ends without a window: killed, or its start-up failed.
// The second start runs as the instance, on its page.
class AFirstRunThatEndsBeforeItsLoop : public FirstStartBeforeItsLoop {};

TEST_P(AFirstRunThatEndsBeforeItsLoop, LeavesTheLaterStartToOpenItsOwnWindow) {
  const bool killed = GetParam();
  auto& bus = desktop.bus();
  OpenCalls& calls = *this->calls;
  // Killed: the first start waits on the paused compositor. Failing: it waits on a display that
  // takes its connection, answers nothing and then closes it.
  CompositorPause compositor_stopped(desktop.rig());
  std::optional<talvio::test::SocketServer> silent_display;
  std::vector<std::string> first_env = {"NO_COLOR=1", "FENRA_FORCE_SOFTWARE=1"};
  if (killed) {
    ASSERT_TRUE(compositor_stopped.pause());
  } else {
    const std::string path = desktop.dir() + "/silent-display";
    silent_display.emplace(path, [](const std::string&) { return std::nullopt; });
    first_env.push_back("WAYLAND_DISPLAY=" + path);
  }
  ASSERT_TRUE(start_first(first_env));

  auto second = test_support::spawn(
      {TALVIO_EXE, "--light", "--screen", "wifi"},
      desktop.env({"NO_COLOR=1", "FENRA_FORCE_SOFTWARE=1", "TALVIO_TEST_TIMES=worker-end=20000"}),
      desktop.dir(), "second");
  Reaped second_reaped{{&second}};
  ASSERT_TRUE(eventually([&] { return answered_busy(calls, "wifi"); }, 60000ms)) << calls.log();
  EXPECT_LT(second.wait(0ms), 0) << second.out() << second.err();

  if (killed) {
    first.signal(SIGKILL);
    first.wait(60000ms);
    compositor_stopped.release();
  } else {
    silent_display.reset();
    EXPECT_NE(first.wait(60000ms), 0) << first.out() << first.err();
    EXPECT_NE(first.err().find("fenra::run failed during init"), std::string::npos) << first.err();
  }
  // The second start's window comes up, on its page, and it owns the name.
  EXPECT_TRUE(desktop.window_of(second.pid, true, 60000ms)) << second.out() << second.err();
  EXPECT_TRUE(
      eventually([&] { return bus.name_has_owner(Bus::Session, "org.talvio.Settings"); }, 60000ms));
  second.signal(SIGTERM);
  EXPECT_EQ(second.wait(60000ms), 0) << second.out() << second.err();
  EXPECT_EQ(talvio::test::read_file(desktop.state_home() / "talvio-settings/state.bin"),
            std::optional<std::string>("wifi"));
}

INSTANTIATE_TEST_SUITE_P(SingleInstanceProgram, AFirstRunThatEndsBeforeItsLoop, ::testing::Bool(),
                         [](const auto& info) {
                           return std::string(info.param ? "Killed" : "FailingAtStartUp");
                         });

}  // namespace
