#include "system/command.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace talvio {

namespace {

// Closes the descriptors it holds on every path out of run_command.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

bool make_pipe(Fd& read_end, Fd& write_end) {
  int fds[2];
  // Close-on-exec, so that tools started at the same time by other threads never inherit our
  // write ends (which would keep our reads from ever seeing the end of the stream).
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  read_end.fd = fds[0];
  write_end.fd = fds[1];
  return true;
}

// Waits for the child; false when waiting failed. exit_code stays empty for a signal.
bool wait_for(pid_t pid, std::optional<int>& exit_code) {
  int status = 0;
  for (;;) {
    pid_t r = ::waitpid(pid, &status, 0);
    if (r == pid) break;
    if (r < 0 && errno == EINTR) continue;
    return false;
  }
  if (WIFEXITED(status)) exit_code = WEXITSTATUS(status);
  return true;
}

// Reads both pipes at once until both end, so a tool that writes much to one of them never
// stalls on the other. Returns false when reading failed.
bool drain(Fd& out, Fd& err, std::string& out_bytes) {
  std::array<char, 8192> buf{};
  bool ok = true;
  while (out.fd >= 0 || err.fd >= 0) {
    pollfd fds[2];
    int n = 0;
    int out_index = -1, err_index = -1;
    if (out.fd >= 0) {
      out_index = n;
      fds[n++] = pollfd{out.fd, POLLIN, 0};
    }
    if (err.fd >= 0) {
      err_index = n;
      fds[n++] = pollfd{err.fd, POLLIN, 0};
    }
    int r = ::poll(fds, n, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    auto service = [&](int index, Fd& fd, std::string* sink) {
      if (index < 0 || fds[index].revents == 0) return;
      ssize_t got = ::read(fd.fd, buf.data(), buf.size());
      if (got > 0) {
        if (sink) sink->append(buf.data(), static_cast<std::size_t>(got));
      } else if (got == 0) {
        fd.reset();
      } else if (errno != EINTR && errno != EAGAIN) {
        ok = false;
        fd.reset();
      }
    };
    service(out_index, out, &out_bytes);
    service(err_index, err, nullptr);
  }
  return ok;
}

}  // namespace

std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

CommandOutcome run_command(std::string_view program, const std::vector<std::string>& args,
                           Stdio stdio) {
  CommandOutcome outcome;
  std::string prog(program);
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(prog.data());
  std::vector<std::string> owned(args);
  for (auto& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);

  Fd out_r, out_w, err_r, err_w;
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return outcome;
  struct ActionsGuard {
    posix_spawn_file_actions_t* a;
    ~ActionsGuard() { posix_spawn_file_actions_destroy(a); }
  } guard{&actions};

  if (posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0)
    return outcome;
  if (stdio == Stdio::Capture) {
    if (!make_pipe(out_r, out_w) || !make_pipe(err_r, err_w)) return outcome;
    if (posix_spawn_file_actions_adddup2(&actions, out_w.fd, STDOUT_FILENO) != 0 ||
        posix_spawn_file_actions_adddup2(&actions, err_w.fd, STDERR_FILENO) != 0)
      return outcome;
  }

  pid_t pid = 0;
  if (posix_spawnp(&pid, prog.c_str(), &actions, nullptr, argv.data(), environ) != 0)
    return outcome;
  outcome.started = true;
  out_w.reset();
  err_w.reset();

  bool read_ok = true;
  if (stdio == Stdio::Capture) read_ok = drain(out_r, err_r, outcome.out);
  outcome.waited = wait_for(pid, outcome.exit_code) && read_ok;
  if (!outcome.waited) {
    outcome.exit_code.reset();
    outcome.out.clear();
  }
  return outcome;
}

std::string run_capture(std::string_view program, const std::vector<std::string>& args) {
  CommandOutcome r = run_command(program, args, Stdio::Capture);
  if (!r.started || !r.waited || !valid_utf8(r.out)) return {};
  return std::move(r.out);
}

}  // namespace talvio
