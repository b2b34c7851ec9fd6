#pragma once
// Runs a program of ours (for example the built settings program) with an environment given
// explicitly, capturing standard output and standard error apart. The test's own environment
// is not changed, so this is safe next to other threads.

#include <sys/types.h>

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

}  // namespace talvio::test
