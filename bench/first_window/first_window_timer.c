// Times a program from its exec to the compositor's first "new" window event, without a shell
// in between: the program is started from here, sway's window events are read from a pipe here,
// and both ends are stamped with one monotonic clock. A shell loop that forks `date` or `sleep`
// to stamp and poll adds tens of milliseconds to every start and so squeezes every ratio
// towards 1.
//
// Usage: first_window_timer SWAYSOCK HOLD_MS PROGRAM [ARGS...]
// Prints the milliseconds to the first new window (or "timeout" after 10 s), then keeps the
// program running HOLD_MS more, ends it with SIGTERM and waits for it.
#define _GNU_SOURCE
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec * 1e3 + (double)ts.tv_nsec / 1e6;
}

// Reads one line from fd into buf (without the newline); 1 on a line, 0 at end or time-out.
static int read_line(int fd, char* buf, size_t size, double deadline) {
  size_t n = 0;
  for (;;) {
    const double left = deadline - now_ms();
    if (left <= 0) return 0;
    struct pollfd p = {.fd = fd, .events = POLLIN};
    const int r = poll(&p, 1, (int)left + 1);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return 0;
    char c;
    const ssize_t got = read(fd, &c, 1);
    if (got <= 0) return 0;
    if (c == '\n') {
      buf[n] = '\0';
      return 1;
    }
    if (n + 1 < size) buf[n++] = c;
  }
}

static pid_t spawn(char** argv, int out_fd) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (out_fd >= 0) dup2(out_fd, STDOUT_FILENO);
    execvp(argv[0], argv);
    _exit(127);
  }
  return pid;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: first_window_timer SWAYSOCK HOLD_MS PROGRAM [ARGS...]\n");
    return 2;
  }
  int events[2];
  if (pipe(events) != 0) return 1;
  char* subscribe[] = {"swaymsg", "-s", argv[1], "-r", "-m", "-t", "subscribe", "[\"window\"]", NULL};
  const pid_t watcher = spawn(subscribe, events[1]);
  close(events[1]);
  char line[1 << 16];
  // swaymsg answers the subscription before any event: from then on no window goes unseen.
  if (!read_line(events[0], line, sizeof line, now_ms() + 5000) || !strstr(line, "success")) {
    fprintf(stderr, "first_window_timer: no subscription to sway's window events\n");
    kill(watcher, SIGTERM);
    return 1;
  }
  // The program's output goes to our standard error: standard output carries only the figure.
  const double t0 = now_ms();
  const pid_t app = spawn(argv + 3, STDERR_FILENO);
  const double deadline = t0 + 10000;
  int seen = 0;
  while (read_line(events[0], line, sizeof line, deadline)) {
    if (strstr(line, "\"change\": \"new\"") || strstr(line, "\"change\":\"new\"")) {
      printf("%.1f\n", now_ms() - t0);
      seen = 1;
      break;
    }
  }
  if (!seen) printf("timeout\n");
  fflush(stdout);
  const long hold = strtol(argv[2], NULL, 10);
  if (hold > 0) usleep((useconds_t)hold * 1000);
  kill(app, SIGTERM);
  waitpid(app, NULL, 0);
  kill(watcher, SIGTERM);
  waitpid(watcher, NULL, 0);
  return seen ? 0 : 1;
}
