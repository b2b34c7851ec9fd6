#pragma once
// SIGTERM and SIGINT end the loop through a self-pipe: the handler only writes one byte.

#include <optional>
#include <string>

#include "fenra/result.h"

namespace fenra {

struct SignalPipe {
  int read_fd = -1;
  int write_fd = -1;
};

// pipe2(O_CLOEXEC | O_NONBLOCK); stores the write end process-wide (release ordering).
// Error: "signal pipe2: <os error>".
Result<SignalPipe, std::string> create_signal_pipe();
// sigaction for SIGTERM then SIGINT (SA_RESTART, empty mask). Error: "sigaction: <os error>".
Result<Unit, std::string> install_signal_handlers();

// The handler itself (exposed for tests).
void on_signal(int signo);

// Empties the pipe; the number is the first byte of the last non-empty read, none when the
// first read gave nothing.
std::optional<int> drain_signal_pipe(int read_fd);

// "SIGINT", "SIGTERM" or "signal".
const char* signal_name(int signo);

// The process-wide write end (-1 before start-up).
int signal_write_fd();
void set_signal_write_fd(int fd);

}  // namespace fenra
