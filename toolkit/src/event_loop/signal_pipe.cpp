/*
 * Turns SIGTERM and SIGINT into bytes on a non-blocking pipe, so the event loop can watch the read
 * end like any other descriptor. The write end lives in a process-wide atomic that the handler
 * reads. create_signal_pipe must run before a signal can be recorded; until then the handler sees
 * -1 and writes nothing.
 */
#include "event_loop/signal_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>

namespace fenra {

namespace {
std::atomic<int> g_signal_fd{-1};
}

int signal_write_fd() {
  return g_signal_fd.load(std::memory_order_acquire);
}
void set_signal_write_fd(int fd) {
  g_signal_fd.store(fd, std::memory_order_release);
}

void on_signal(int signo) {
  // errno is saved and restored because write may change it under the code the signal interrupted.
  int saved = errno;
  int fd = g_signal_fd.load(std::memory_order_acquire);
  if (fd >= 0) {
    unsigned char b = static_cast<unsigned char>(signo & 0xff);
    // The pipe is non-blocking, so when the pipe is full the byte is dropped instead of blocking
    // inside the handler.
    [[maybe_unused]] ssize_t r = write(fd, &b, 1);
  }
  errno = saved;
}

Result<SignalPipe, std::string> create_signal_pipe() {
  int p[2];
  if (pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0)
    return make_err(std::string("signal pipe2: ") + std::strerror(errno));
  set_signal_write_fd(p[1]);
  return SignalPipe{p[0], p[1]};
}

Result<Unit, std::string> install_signal_handlers() {
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  for (int s : {SIGTERM, SIGINT})
    if (sigaction(s, &sa, nullptr) != 0)
      return make_err(std::string("sigaction: ") + std::strerror(errno));
  return Unit{};
}

std::optional<int> drain_signal_pipe(int read_fd) {
  unsigned char buf[16] = {};
  ssize_t n = read(read_fd, buf, sizeof buf);
  // Later reads go on until the pipe is empty or fails, so one readiness event consumes every
  // queued signal.
  if (n < 1) return std::nullopt;
  int signo = buf[0];
  for (;;) {
    n = read(read_fd, buf, sizeof buf);
    if (n <= 0) break;
    signo = buf[0];
  }
  return signo;
}

const char* signal_name(int signo) {
  if (signo == 2) return "SIGINT";
  if (signo == 15) return "SIGTERM";
  return "signal";
}

}  // namespace fenra
