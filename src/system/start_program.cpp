#include "system/start_program.h"

#include <sys/wait.h>

#include <cerrno>

#include "fenra/child_process.h"
#include "system/launch_thread.h"

namespace talvio {

bool start_program(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  // Launched programs are meant to outlive us: detached, at normal priority, and with the
  // signal dispositions of a fresh program (we ignore SIGPIPE; they must not).
  fenra::ChildSpec spec;
  spec.argv = argv;
  spec.kind = fenra::ChildKind::Detached;
  spec.in = fenra::kInheritStream;
  const auto pid = fenra::start_child(spec);
  if (!pid) return false;
  // Not a job: the end of the run does not wait for a program that is meant to outlive it.
  launch_thread([pid = *pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace talvio
