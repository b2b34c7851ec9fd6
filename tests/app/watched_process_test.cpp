// A process watched by the test helper: its end, once seen, is not undone by another process
// that takes its number.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "support/process.h"

namespace talvio::test {
namespace {

// What went wrong in the private process namespace, as its exit status.
enum Step : int {
  kAllHeld = 0,
  kSeenEndedWhileRunning,
  kEndNotSeen,
  kNumberNotTakenAgain,
  kEndUndoneByTheNewProcess,
  kCannotSetUp,
};

// A process that waits until `hold` is closed.
pid_t waiter(int hold[2]) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(hold[1]);
    char byte;
    (void)!::read(hold[0], &byte, 1);
    ::_exit(0);
  }
  ::close(hold[0]);
  return pid;
}

// In a process namespace of its own, where the next number handed out can be chosen: a watched
// process ends and is reaped, and a new one is given its number.
int number_taken_again() {
  int first[2], second[2];
  if (::pipe(first) != 0 || ::pipe(second) != 0) return kCannotSetUp;
  const pid_t ended = waiter(first);
  if (ended < 0) return kCannotSetUp;
  const WatchedProcess watched(ended);
  if (watched.ended()) return kSeenEndedWhileRunning;
  ::close(first[1]);
  if (!watched.ended_within(std::chrono::seconds(30))) return kEndNotSeen;
  if (::waitpid(ended, nullptr, 0) != ended) return kCannotSetUp;
  const int last = ::open("/proc/sys/kernel/ns_last_pid", O_WRONLY);
  const std::string before = std::to_string(ended - 1);
  if (last < 0 || ::write(last, before.data(), before.size()) < 0) return kCannotSetUp;
  ::close(last);
  const pid_t taker = waiter(second);
  if (taker != ended) return kNumberNotTakenAgain;
  const bool still_ended = watched.ended();
  ::close(second[1]);
  ::waitpid(taker, nullptr, 0);
  return still_ended ? kAllHeld : kEndUndoneByTheNewProcess;
}

TEST(WatchedProcess, ItsEndStaysSeenWhenAnotherProcessTakesItsNumber) {
  const pid_t outer = ::fork();
  ASSERT_GE(outer, 0);
  if (outer == 0) {
    // Its children start a process namespace of their own, the first of them as its init,
    // which sees it in a /proc of its own: the mounts are this process's alone.
    if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) ::_exit(kCannotSetUp);
    const pid_t init = ::fork();
    if (init == 0) {
      if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("proc", "/proc", "proc", 0, nullptr) != 0)
        ::_exit(kCannotSetUp);
      ::_exit(number_taken_again());
    }
    int status = 0;
    if (init < 0 || ::waitpid(init, &status, 0) != init || !WIFEXITED(status))
      ::_exit(kCannotSetUp);
    ::_exit(WEXITSTATUS(status));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(outer, &status, 0), outer);
  ASSERT_TRUE(WIFEXITED(status));
  const char* const steps[] = {"",
                               "seen ended while it ran",
                               "its end not seen",
                               "its number was not given again",
                               "its end undone",
                               "no process namespace of its own"};
  EXPECT_EQ(WEXITSTATUS(status), kAllHeld) << steps[std::min(WEXITSTATUS(status), 5)];
}

TEST(WatchedProcess, RunsUntilItsKillEndsIt) {
  int hold[2];
  ASSERT_EQ(::pipe(hold), 0);
  const pid_t pid = waiter(hold);
  ASSERT_GT(pid, 0);
  const WatchedProcess watched(pid);
  EXPECT_FALSE(watched.ended());
  watched.kill();
  EXPECT_TRUE(watched.ended_within(std::chrono::seconds(30)));
  EXPECT_EQ(::waitpid(pid, nullptr, 0), pid);
  ::close(hold[1]);
}

}  // namespace
}  // namespace talvio::test
