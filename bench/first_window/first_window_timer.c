// Times a program from its exec to the compositor's first "new" window event, without a shell
// in between: the program is started from here, sway's window events are read from its IPC
// socket here, and both ends are stamped with one monotonic clock. A shell loop that forks
// `date` or `sleep` to stamp and poll adds tens of milliseconds to every start and so squeezes
// every ratio towards 1.
//
// Usage: first_window_timer SWAYSOCK HOLD_MS PROGRAM [ARGS...]
// Prints the milliseconds to the first new window (or "timeout" after 10 s), then keeps the
// program running HOLD_MS more, ends it with SIGTERM and waits for it. The program's own output
// goes to standard error.
#define _GNU_SOURCE
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { kSubscribe = 2 };

static double now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec * 1e3 + (double)ts.tv_nsec / 1e6;
}

// Reads exactly n bytes before the deadline; 1 when they came.
static int read_full(int fd, void *buf, size_t n, double deadline) {
  char *p = buf;
  while (n > 0) {
    const double left = deadline - now_ms();
    if (left <= 0) return 0;
    struct pollfd pfd = {.fd = fd, .events = POLLIN};
    const int r = poll(&pfd, 1, (int)left + 1);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return 0;
    const ssize_t got = read(fd, p, n);
    if (got <= 0) return 0;
    p += got;
    n -= (size_t)got;
  }
  return 1;
}

// One message of sway's IPC: "i3-ipc", the payload's length and the message type (native byte
// order), then the payload, NUL-terminated here and cut to the buffer (the rest is skipped).
static int read_message(int fd, char *payload, size_t size, double deadline) {
  char header[14];
  if (!read_full(fd, header, sizeof header, deadline) || memcmp(header, "i3-ipc", 6) != 0) return 0;
  uint32_t length;
  memcpy(&length, header + 6, 4);
  const size_t keep = length < size - 1 ? length : size - 1;
  if (!read_full(fd, payload, keep, deadline)) return 0;
  payload[keep] = '\0';
  for (size_t rest = length - keep; rest > 0;) {
    char skip[4096];
    const size_t n = rest < sizeof skip ? rest : sizeof skip;
    if (!read_full(fd, skip, n, deadline)) return 0;
    rest -= n;
  }
  return 1;
}

static int send_message(int fd, uint32_t type, const char *payload) {
  const uint32_t length = (uint32_t)strlen(payload);
  char header[14];
  memcpy(header, "i3-ipc", 6);
  memcpy(header + 6, &length, 4);
  memcpy(header + 10, &type, 4);
  return write(fd, header, sizeof header) == (ssize_t)sizeof header &&
         write(fd, payload, length) == (ssize_t)length;
}

int main(int argc, char **argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: first_window_timer SWAYSOCK HOLD_MS PROGRAM [ARGS...]\n");
    return 2;
  }
  struct sockaddr_un addr = {.sun_family = AF_UNIX};
  if (strlen(argv[1]) >= sizeof addr.sun_path) return 2;
  strcpy(addr.sun_path, argv[1]);
  const int ipc = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  static char message[1 << 20];
  // sway answers the subscription before it sends any event: from then on no window goes
  // unseen.
  if (ipc < 0 || connect(ipc, (struct sockaddr *)&addr, sizeof addr) != 0 ||
      !send_message(ipc, kSubscribe, "[\"window\"]") ||
      !read_message(ipc, message, sizeof message, now_ms() + 5000) || !strstr(message, "true")) {
    fprintf(stderr, "first_window_timer: no subscription to sway's window events\n");
    return 1;
  }

  const double t0 = now_ms();
  const pid_t app = fork();
  if (app == 0) {
    dup2(STDERR_FILENO, STDOUT_FILENO);  // standard output carries only the figure
    execvp(argv[3], argv + 3);
    _exit(127);
  }
  const double deadline = t0 + 10000;
  int seen = 0;
  while (!seen && read_message(ipc, message, sizeof message, deadline)) {
    if (strstr(message, "\"change\": \"new\"") || strstr(message, "\"change\":\"new\"")) {
      printf("%.1f\n", now_ms() - t0);
      seen = 1;
    }
  }
  if (!seen) printf("timeout\n");
  fflush(stdout);
  const long hold = strtol(argv[2], NULL, 10);
  if (hold > 0) usleep((useconds_t)hold * 1000);
  kill(app, SIGTERM);
  waitpid(app, NULL, 0);
  close(ipc);
  return seen ? 0 : 1;
}
