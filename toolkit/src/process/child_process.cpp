#include "fenra/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "util/sanitizer.h"

extern char** environ;

namespace fenra {

namespace {

// The tools started and not reaped yet. Reaping happens only under the lock, so a pid in the
// list always names our own child (it cannot have been reused by another process).
struct ToolList {
  struct Tool {
    pid_t pid;
    bool user_change;
  };
  std::mutex mutex;
  std::vector<Tool> tools;
  ToolStarts starts = ToolStarts::All;

  // Never destroyed: worker threads may still start and reap tools while the process exits.
  static ToolList& get() {
    static ToolList* list = new ToolList;
    return *list;
  }
  // Under the lock: removes pid and tells whether it was there.
  bool take(pid_t pid) {
    auto it =
        std::find_if(tools.begin(), tools.end(), [pid](const Tool& t) { return t.pid == pid; });
    if (it == tools.end()) return false;
    tools.erase(it);
    return true;
  }
  bool may_start(const ChildSpec& spec) const {
    return starts == ToolStarts::All || (starts == ToolStarts::UserChanges && spec.user_change);
  }
};

bool executable_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The file execvp would run, looked up here so that the child only calls execve.
std::optional<std::string> resolve_program(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/bin:/usr/bin";
  for (;;) {
    const auto colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    if (executable_file(candidate)) return candidate;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

// Only async-signal-safe calls from here on: the child shares our memory until it execs, and
// other threads of ours may hold locks that it must never wait for.
[[noreturn]] void child_main(const ChildSpec& spec, const char* file, char* const* argv,
                             char* const* envp, pid_t parent, int report_fd) {
  // Straight to the kernel: the C library's sigaction refuses the two real-time signals it
  // keeps for itself, and an ignored one of those would be inherited too.
  struct KernelSigaction {
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    unsigned long mask;
  } dfl{SIG_DFL, 0, nullptr, 0};
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    (void)::syscall(SYS_rt_sigaction, sig, &dfl, nullptr, sizeof dfl.mask);
  }
  if (spec.kind == ChildKind::Tool) {
    // A group of its own, so that ending the tool also ends whatever it started itself.
    (void)::setpgid(0, 0);
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, 0);
    if (errno != 0 || current < kToolNiceValue)
      (void)::setpriority(PRIO_PROCESS, 0, kToolNiceValue);
  }
  const int streams[3] = {spec.in, spec.out, spec.err};
  for (int target = 0; target < 3; ++target) {
    int source = streams[target];
    if (source == kInheritStream) continue;
    if (source == kNullDevice) {
      source = ::open("/dev/null", target == 0 ? O_RDONLY : O_WRONLY);
      if (source < 0) ::_exit(127);
    }
    if (source == target) {
      (void)::fcntl(target, F_SETFD, 0);
    } else if (::dup2(source, target) < 0) {
      ::_exit(127);
    }
  }
  sigset_t empty;
  sigemptyset(&empty);
  ::sigprocmask(SIG_SETMASK, &empty, nullptr);
  ::execve(file, argv, envp);
  const int e = errno;
  (void)!::write(report_fd, &e, sizeof e);
  ::_exit(127);
}

struct ChildStart {
  const ChildSpec* spec;
  const char* file;
  char* const* argv;
  char* const* envp;
  pid_t parent;
  int report_fd;
};

int child_entry(void* arg) {
  const auto* c = static_cast<const ChildStart*>(arg);
  child_main(*c->spec, c->file, c->argv, c->envp, c->parent, c->report_fd);
}

// The child shares our memory and runs on a stack of its own while this thread waits for its
// exec (or its end): unlike fork(), no page table is copied and no page of ours is made
// copy-on-write, which with tens of megabytes mapped and several threads cost milliseconds of
// CPU per tool.
pid_t clone_child(const ChildStart& start) {
  // Within our own frame: nothing of ours runs on this thread until the child is done with it.
  // With AddressSanitizer the child's frames are larger, and its reports need room too.
  constexpr std::size_t kStackSize = kAddressSanitizer ? 128 * 1024 : 32 * 1024;
  alignas(16) unsigned char stack[kStackSize];
  ASAN_UNPOISON_MEMORY_REGION(stack, kStackSize);
  const pid_t pid = ::clone(child_entry, stack + kStackSize, CLONE_VM | CLONE_VFORK | SIGCHLD,
                            const_cast<ChildStart*>(&start));
  // The child never returned from its frames, so the guard bytes it marked around its locals
  // are still marked; left so, the next frames of ours placed there would be reported as bad
  // accesses (nothing is done without AddressSanitizer).
  ASAN_UNPOISON_MEMORY_REGION(stack, kStackSize);
  return pid;
}

// Reaps a child that has ended or been killed; its exit code when it exited.
std::optional<int> reap_listed(pid_t pid) {
  auto& list = ToolList::get();
  std::lock_guard lock(list.mutex);
  if (!list.take(pid)) return std::nullopt;  // already reaped by end_tool_children
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r == pid && WIFEXITED(status)) return WEXITSTATUS(status);
  return std::nullopt;
}

// The tool and everything it started: its process group (made in child_main), and the tool
// itself in case it had not got that far.
void kill_group(pid_t pid) {
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
}

int pidfd_open(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  errno = ENOSYS;
  return -1;
#endif
}

}  // namespace

std::optional<pid_t> start_child(const ChildSpec& spec) {
  if (spec.argv.empty()) return std::nullopt;
  const auto file = resolve_program(spec.argv[0]);
  if (!file) return std::nullopt;
  std::vector<char*> argv;
  argv.reserve(spec.argv.size() + 1);
  for (const auto& a : spec.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return std::nullopt;

  // With every signal blocked across the clone, no handler of ours can run in the child before its
  // dispositions are back to default.
  sigset_t all, old;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &old);
  const pid_t parent = ::getpid();
  auto& list = ToolList::get();
  pid_t pid;
  {
    // Listed before end_tool_children can look, so no tool escapes it.
    std::unique_lock lock(list.mutex, std::defer_lock);
    if (spec.kind == ChildKind::Tool) lock.lock();
    if (spec.kind == ChildKind::Tool && !list.may_start(spec)) {
      pid = -1;
    } else {
      pid = clone_child(ChildStart{&spec, file->c_str(), argv.data(), environ, parent, report[1]});
    }
    if (pid > 0 && spec.kind == ChildKind::Tool) list.tools.push_back({pid, spec.user_change});
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    return std::nullopt;
  }
  int exec_error = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &exec_error, sizeof exec_error);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  if (n > 0) {
    // The exec failed: the child has exited already.
    if (spec.kind == ChildKind::Tool) {
      (void)reap_listed(pid);
    } else {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    return std::nullopt;
  }
  return pid;
}

ChildEnd wait_tool(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  const int pidfd = pidfd_open(pid);
  ChildEnd end;
  for (;;) {
    siginfo_t info{};
    const int r = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    if (r == 0 && info.si_pid == pid) {
      end.ended = true;
      break;
    }
    if (r < 0 && errno != EINTR) break;  // reaped elsewhere: the program is ending
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      (void)::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    } else {
      std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(5)));
    }
  }
  if (pidfd >= 0) ::close(pidfd);
  if (!end.ended) {
    kill_tool(pid);
    return end;
  }
  end.exit_code = reap_listed(pid);
  return end;
}

void kill_tool(pid_t pid) {
  auto& list = ToolList::get();
  std::lock_guard lock(list.mutex);
  if (!list.take(pid)) return;
  kill_group(pid);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

namespace {

// Under the lock: kills and reaps the listed tools `which` picks.
template <class Which>
void end_listed(ToolList& list, Which&& which) {
  for (const auto& t : list.tools)
    if (which(t)) kill_group(t.pid);
  std::erase_if(list.tools, [&](const ToolList::Tool& t) {
    if (!which(t)) return false;
    while (::waitpid(t.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return true;
  });
}

}  // namespace

void end_tool_children() {
  auto& list = ToolList::get();
  std::lock_guard lock(list.mutex);
  end_listed(list, [](const ToolList::Tool&) { return true; });
}

void end_tools_but_user_changes() {
  auto& list = ToolList::get();
  std::lock_guard lock(list.mutex);
  list.starts = ToolStarts::UserChanges;
  end_listed(list, [](const ToolList::Tool& t) { return !t.user_change; });
}

void allow_tool_starts(ToolStarts starts) {
  auto& list = ToolList::get();
  std::lock_guard lock(list.mutex);
  list.starts = starts;
}

std::size_t running_tool_count() {
  auto& list = ToolList::get();
  std::lock_guard lock(list.mutex);
  return list.tools.size();
}

namespace {
std::atomic<std::chrono::milliseconds::rep> least_tool_time{0};
}  // namespace

void set_least_tool_time(std::chrono::milliseconds least) {
  least_tool_time = least.count();
}

std::chrono::milliseconds granted_tool_time(std::chrono::milliseconds limit) {
  return std::max(limit, std::chrono::milliseconds(least_tool_time.load()));
}

}  // namespace fenra
