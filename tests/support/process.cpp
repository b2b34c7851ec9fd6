/*
 * Starts programs and watches processes for the tests. run_process spawns a program with a given
 * environment, drains its stdout and stderr through two pipes until both close, then reaps it.
 * child_processes scans /proc for a parent's children, and WatchedProcess holds a pidfd so that
 * waiting and killing reach only the process that was watched.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace talvio::test {

ProcessResult run_process(const std::string& path, const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env,
                          const std::vector<int>& inherit_fds) {
  int out[2], err[2];
  // O_CLOEXEC keeps the pipe ends themselves out of the child; only the dup2 copies on descriptors
  // 1 and 2 reach it.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // The inherited descriptors lose FD_CLOEXEC just for the spawn and get it back right after.
  for (int fd : inherit_fds) {
    int flags = ::fcntl(fd, F_GETFD);
    ::fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC);
  }
  std::vector<std::string> argv_s{path};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_s;
  for (const auto& [k, v] : env) env_s.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn takes `path` as given, with no PATH search.
  int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  for (int fd : inherit_fds) {
    int flags = ::fcntl(fd, F_GETFD);
    ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) {
    ::close(out[0]);
    ::close(err[0]);
    throw std::runtime_error("cannot start " + path);
  }
  // Reading ends when both pipes report end of stream, which needs the parent's write ends already
  // closed above.
  ProcessResult result;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  char buf[8192];
  // Both pipes are polled together so a child that fills one pipe while the other stays quiet
  // cannot stall.
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      // End of stream, or a read error other than EINTR, retires that pipe; an interrupted read is
      // retried on the next round.
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // exit_code stays empty when a signal ended the child.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

std::vector<pid_t> child_processes(pid_t pid) {
  std::vector<pid_t> out;
  DIR* proc = opendir("/proc");
  if (!proc) return out;
  while (dirent* e = readdir(proc)) {
    char* end = nullptr;
    long child = std::strtol(e->d_name, &end, 10);
    // Only numeric entries are processes; one that vanished before its stat was read leaves an
    // empty line and is skipped below.
    if (*end || child <= 0) continue;
    std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name in parentheses may hold spaces or ')', so parsing starts after the last
    // ')': the state letter, then the parent's pid.
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state;
    long parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) == 2 && parent == pid)
      out.push_back(static_cast<pid_t>(child));
  }
  closedir(proc);
  return out;
}

WatchedProcess::WatchedProcess(pid_t pid) {
  fd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  // ESRCH, a process already gone, leaves fd_ at -1, which ended_within takes as ended.
  if (fd_ < 0 && errno != ESRCH)
    throw std::system_error(errno, std::generic_category(), "pidfd_open");
}

WatchedProcess::~WatchedProcess() {
  if (fd_ >= 0) ::close(fd_);
}

bool WatchedProcess::ended_within(std::chrono::milliseconds wait) const {
  if (fd_ < 0) return true;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    // Rounding up keeps 0.3 ms left from becoming a 0 ms poll that gives up early; the pidfd turns
    // readable when its process ends, and EINTR loops with the time recomputed.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd fd{fd_, POLLIN, 0};
    const int ready =
        ::poll(&fd, 1, static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX)));
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "poll");
  }
}

void WatchedProcess::kill() const {
  if (fd_ >= 0) (void)::syscall(SYS_pidfd_send_signal, fd_, SIGKILL, nullptr, 0);
}

}  // namespace talvio::test
