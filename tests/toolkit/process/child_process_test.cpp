// Programs started through the toolkit: the signal handling they start with, their priority,
// and that tools never outlive the thread or the run that started them.
#include "fenra/child_process.h"

#include <alloca.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>

#include "support/end_of_run.h"
#include "support/temp_env.h"

namespace fenra {
namespace {

using namespace std::chrono_literals;

// Runs the child to its end and returns what it printed.
std::string output_of(ChildSpec spec) {
  int p[2];
  EXPECT_EQ(::pipe2(p, O_CLOEXEC), 0);
  spec.out = p[1];
  const auto pid = start_child(spec);
  ::close(p[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(p[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(p[0]);
  EXPECT_TRUE(pid.has_value());
  if (!pid) return out;
  if (spec.kind == ChildKind::Tool) {
    EXPECT_TRUE(wait_tool(*pid, std::chrono::steady_clock::now() + 10s).ended);
  } else {
    ::waitpid(*pid, nullptr, 0);
  }
  return out;
}

std::string status_line(const std::string& status, const std::string& key) {
  const auto at = status.find(key + ":\t");
  if (at == std::string::npos) return "";
  return status.substr(at + key.size() + 2, status.find('\n', at) - at - key.size() - 2);
}

// The nice value from /proc/<pid>/stat as the child prints it.
int nice_of(const std::string& stat) {
  const auto close = stat.rfind(')');
  std::size_t pos = close + 2;
  for (int field = 3; field < 19; ++field) pos = stat.find(' ', pos) + 1;
  return std::stoi(stat.substr(pos));
}

TEST(ChildProcess, StartsWithDefaultSignalsAnEmptyMaskAndToolsAtLowerPriority) {
  // What this program does to itself must not reach its children.
  const auto old_pipe = std::signal(SIGPIPE, SIG_IGN);
  const auto old_hup = std::signal(SIGHUP, SIG_IGN);
  sigset_t block, old_mask;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  ::pthread_sigmask(SIG_BLOCK, &block, &old_mask);

  struct Case {
    ChildKind kind;
    bool lowered;
  } cases[] = {{ChildKind::Tool, true}, {ChildKind::Detached, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind == ChildKind::Tool ? "tool" : "detached");
    ChildSpec status{{"cat", "/proc/self/status"}, c.kind};
    const std::string s = output_of(status);
    EXPECT_EQ(status_line(s, "SigIgn"), "0000000000000000");
    EXPECT_EQ(status_line(s, "SigBlk"), "0000000000000000");
    ChildSpec stat{{"cat", "/proc/self/stat"}, c.kind};
    const int nice = nice_of(output_of(stat));
    EXPECT_EQ(nice, c.lowered ? std::max(kToolNiceValue, ::getpriority(PRIO_PROCESS, 0))
                              : ::getpriority(PRIO_PROCESS, 0));
  }

  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  std::signal(SIGHUP, old_hup);
  std::signal(SIGPIPE, old_pipe);
}

// Starts `true` with `shift` bytes more of this thread's stack in use and tells its exit code.
[[gnu::noinline]] std::optional<int> exit_code_with_stack_shifted(std::size_t shift) {
  auto* below = static_cast<volatile char*>(alloca(shift + 1));
  below[0] = 1;
  const auto pid = start_child(ChildSpec{{"true"}});
  if (!pid) return std::nullopt;
  return wait_tool(*pid, std::chrono::steady_clock::now() + 10s).exit_code;
}

TEST(ChildProcess, ToolsStartOneAfterAnotherFromAnyPlaceOnTheStack) {
  // The child runs on memory of this thread's stack; what it leaves there must not trouble the
  // next start, placed a little elsewhere on the same stack, nor the frames of ours that reuse
  // it.
  for (std::size_t shift = 0; shift <= 512; shift += 16) {
    SCOPED_TRACE(shift);
    ASSERT_EQ(exit_code_with_stack_shifted(shift), 0);
  }
}

TEST(ChildProcess, MissingProgramIsNotStarted) {
  EXPECT_FALSE(start_child(ChildSpec{{"fenra-no-such-program"}}).has_value());
  EXPECT_FALSE(start_child(ChildSpec{{"/nonexistent/program"}}).has_value());
  EXPECT_EQ(running_tool_count(), 0u);
}

bool gone(pid_t pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

TEST(ChildProcess, ToolPastItsDeadlineIsKilledAndReaped) {
  const auto pid = start_child(ChildSpec{{"sleep", "30"}});
  ASSERT_TRUE(pid);
  const ChildEnd end = wait_tool(*pid, std::chrono::steady_clock::now() + 200ms);
  EXPECT_FALSE(end.ended);
  EXPECT_TRUE(gone(*pid));
  EXPECT_EQ(running_tool_count(), 0u);
}

TEST(ChildProcess, EndingTheRunKillsAndReapsEveryTool) {
  const auto a = start_child(ChildSpec{{"sleep", "30"}});
  const auto b = start_child(ChildSpec{{"sleep", "30"}});
  ASSERT_TRUE(a && b);
  EXPECT_EQ(running_tool_count(), 2u);
  end_tool_children();
  EXPECT_TRUE(gone(*a));
  EXPECT_TRUE(gone(*b));
  EXPECT_EQ(running_tool_count(), 0u);
  // The owner's later wait sees the tool as not ended, and does not hang.
  EXPECT_FALSE(wait_tool(*a, std::chrono::steady_clock::now() + 10s).ended);
}

TEST(ChildProcess, ToolDiesWithTheThreadThatStartedIt) {
  pid_t pid = -1;
  std::thread([&pid] {
    if (auto p = start_child(ChildSpec{{"sleep", "30"}})) pid = *p;
  }).join();
  ASSERT_GT(pid, 0);
  // The kernel ends it once its starter is gone; it stays our zombie until reaped.
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
  EXPECT_EQ(info.si_code, CLD_KILLED);
  EXPECT_EQ(info.si_status, SIGKILL);
  end_tool_children();
  EXPECT_TRUE(gone(pid));
}

TEST(ChildProcess, DetachedProgramIsNotEndedWithTheRun) {
  const auto pid = start_child(ChildSpec{{"sleep", "30"}, ChildKind::Detached});
  ASSERT_TRUE(pid);
  end_tool_children();
  EXPECT_EQ(::kill(*pid, 0), 0);
  ::kill(*pid, SIGKILL);
  ::waitpid(*pid, nullptr, 0);
}

TEST(ChildProcess, NoToolStartsOnceTheRunHasEndedButProgramsStillLaunch) {
  allow_tool_starts(ToolStarts::None);
  ChildSpec change{{"sleep", "30"}};
  change.user_change = true;
  const auto tool = start_child(ChildSpec{{"sleep", "30"}});
  const auto change_tool = start_child(change);
  const auto program = start_child(ChildSpec{{"sleep", "30"}, ChildKind::Detached});
  allow_tool_starts(ToolStarts::All);
  EXPECT_FALSE(change_tool);
  EXPECT_FALSE(tool);
  EXPECT_EQ(running_tool_count(), 0u);
  ASSERT_TRUE(program);
  ::kill(*program, SIGKILL);
  ::waitpid(*program, nullptr, 0);
  // Allowed again, a tool starts.
  const auto later = start_child(ChildSpec{{"sleep", "30"}});
  ASSERT_TRUE(later);
  kill_tool(*later);
}

TEST(ChildProcess, TheRunsFirstEndKillsEveryToolButAChangesAndStartsOnlyChangesTools) {
  ChildSpec change{{"sleep", "30"}};
  change.user_change = true;
  const auto read = start_child(ChildSpec{{"sleep", "30"}});
  const auto running_change = start_child(change);
  ASSERT_TRUE(read && running_change);
  talvio::test::EndOfRun end;
  EXPECT_TRUE(gone(*read));
  EXPECT_FALSE(gone(*running_change));
  const auto later_read = start_child(ChildSpec{{"sleep", "30"}});
  const auto later_change = start_child(change);
  EXPECT_FALSE(later_read);
  ASSERT_TRUE(later_change);
  EXPECT_EQ(running_tool_count(), 2u);
  // The run's last end: nothing starts, and every tool left goes.
  end.finish();
  EXPECT_FALSE(start_child(change));
  EXPECT_TRUE(gone(*running_change));
  EXPECT_TRUE(gone(*later_change));
  EXPECT_EQ(running_tool_count(), 0u);
}

}  // namespace
}  // namespace fenra
