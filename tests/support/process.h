#pragma once
// Runs a program of ours (for example the built settings program) with an environment given
// explicitly, capturing standard output and standard error apart. The test's own environment
// is not changed, so this is safe next to other threads.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace talvio::test {

struct ProcessResult {
  std::optional<int> exit_code;  // nothing when a signal ended it
  std::string out;
  std::string err;
};

// `env` replaces the whole environment; `inherit_fds` stay open in the child.
ProcessResult run_process(const std::string& path, const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env,
                          const std::vector<int>& inherit_fds = {});

// The processes whose parent is `pid` (read from /proc).
std::vector<pid_t> child_processes(pid_t pid);

// One process, held by a descriptor of its own (a pidfd) from the moment it is watched: its end,
// once seen, stays seen, and a later process given the same number is never taken for it (two
// reads by the number could each meet another process). Watch it while it is known to run; a
// number that names no process by then counts as a process that has ended.
class WatchedProcess {
 public:
  explicit WatchedProcess(pid_t pid);
  ~WatchedProcess();
  WatchedProcess(const WatchedProcess&) = delete;
  WatchedProcess& operator=(const WatchedProcess&) = delete;

  // Whether the process has ended (only its exit status left counts), waiting up to `wait` for
  // it to end.
  bool ended_within(std::chrono::milliseconds wait) const;
  bool ended() const { return ended_within(std::chrono::milliseconds(0)); }
  // Kills the process, never another that took its number.
  void kill() const;

 private:
  int fd_ = -1;
};

}  // namespace talvio::test
