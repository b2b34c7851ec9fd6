#include "system/command.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "fenra/child_process.h"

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

using Clock = std::chrono::steady_clock;

// Reads both pipes at once until both end or the deadline passes, so a tool that writes much to
// one of them never stalls on the other; standard error is read and dropped. Returns false when
// reading failed, time ran out or standard output went past `out_limit` bytes.
bool drain(Fd& out, Fd& err, std::string& out_bytes, Clock::time_point deadline,
           std::size_t out_limit) {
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
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    int r = ::poll(fds, n, static_cast<int>(std::min<long long>(left, 60000)));
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    auto service = [&](int index, Fd& fd, std::string* sink) {
      if (index < 0 || fds[index].revents == 0) return;
      ssize_t got = ::read(fd.fd, buf.data(), buf.size());
      if (got > 0) {
        if (sink) {
          if (static_cast<std::size_t>(got) > out_limit - sink->size()) {
            ok = false;
            fd.reset();
            return;
          }
          sink->append(buf.data(), static_cast<std::size_t>(got));
        }
      } else if (got == 0) {
        fd.reset();
      } else if (errno != EINTR && errno != EAGAIN) {
        ok = false;
        fd.reset();
      }
    };
    service(out_index, out, &out_bytes);
    if (!ok) return false;
    service(err_index, err, nullptr);
  }
  return ok;
}

// How many ChangeRun the calling thread is inside.
thread_local int change_runs = 0;

}  // namespace

namespace tool_limit {

// The toolkit keeps the least time: its own tools (the text-scale watcher's) take it too.
void set_least(milliseconds least) {
  fenra::set_least_tool_time(least);
}

milliseconds granted(milliseconds limit) {
  return fenra::granted_tool_time(limit);
}

}  // namespace tool_limit

std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

ChangeRun::ChangeRun() {
  ++change_runs;
}

ChangeRun::~ChangeRun() {
  --change_runs;
}

CommandOutcome run_command(std::string_view program, const std::vector<std::string>& args,
                           Stdio stdio, std::chrono::milliseconds limit) {
  CommandOutcome outcome;
  const auto deadline = Clock::now() + tool_limit::granted(limit);
  fenra::ChildSpec spec;
  spec.argv.reserve(args.size() + 1);
  spec.argv.emplace_back(program);
  spec.argv.insert(spec.argv.end(), args.begin(), args.end());
  spec.in = fenra::kNullDevice;
  spec.user_change = change_runs > 0;

  Fd out_r, out_w, err_r, err_w;
  if (stdio == Stdio::Capture) {
    if (!make_pipe(out_r, out_w) || !make_pipe(err_r, err_w)) return outcome;
    spec.out = out_w.fd;
    spec.err = err_w.fd;
  }

  const auto pid = fenra::start_child(spec);
  if (!pid) return outcome;
  outcome.started = true;
  out_w.reset();
  err_w.reset();

  bool read_ok = true;
  if (stdio == Stdio::Capture)
    read_ok = drain(out_r, err_r, outcome.out, deadline, tool_limit::kOutputBytes);
  if (!read_ok) {
    fenra::kill_tool(*pid);
    outcome.out.clear();
    return outcome;
  }
  const fenra::ChildEnd end = fenra::wait_tool(*pid, deadline);
  outcome.waited = end.ended;
  outcome.exit_code = end.exit_code;
  if (!outcome.waited) {
    outcome.exit_code.reset();
    outcome.out.clear();
  }
  return outcome;
}

std::string run_capture(std::string_view program, const std::vector<std::string>& args,
                        std::chrono::milliseconds limit) {
  CommandOutcome r = run_command(program, args, Stdio::Capture, limit);
  if (!r.started || !r.waited || !valid_utf8(r.out)) return {};
  return std::move(r.out);
}

}  // namespace talvio
