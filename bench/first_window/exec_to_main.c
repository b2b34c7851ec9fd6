// Times exec to the first line of main for a program that does nothing else: what loading its
// shared libraries costs before any of its own code runs. startup-figures.sh builds this one
// file twice, linked like the bare client and linked like the program, so the first-window
// ratio can be read against the part of it that no code of ours can take down.
//
//   exec_to_main RUNS   prints the median over RUNS starts of itself, in ms
//   exec_to_main        (as started by the above) writes its clock and ends
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec * 1e3 + (double)ts.tv_nsec / 1e6;
}

static int by_value(const void *a, const void *b) {
  const double x = *(const double *)a, y = *(const double *)b;
  return (x > y) - (x < y);
}

int main(int argc, char **argv) {
  if (argc < 2) {
    const double t = now_ms();
    return write(STDOUT_FILENO, &t, sizeof t) == (ssize_t)sizeof t ? 0 : 1;
  }
  const int runs = atoi(argv[1]);
  if (runs < 1 || runs > 100000) {
    fprintf(stderr, "usage: exec_to_main RUNS (1 to 100000)\n");
    return 2;
  }
  double *took = calloc((size_t)runs, sizeof *took);
  if (!took) return 1;
  for (int i = 0; i < runs; ++i) {
    int p[2];
    if (pipe(p) != 0) return 1;
    const double t0 = now_ms();
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
      dup2(p[1], STDOUT_FILENO);
      execl("/proc/self/exe", argv[0], (char *)NULL);
      _exit(127);
    }
    close(p[1]);
    double stamped = 0;
    const ssize_t n = read(p[0], &stamped, sizeof stamped);
    close(p[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (n != (ssize_t)sizeof stamped || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      fprintf(stderr, "exec_to_main: a start failed\n");
      return 1;
    }
    took[i] = stamped - t0;
  }
  qsort(took, (size_t)runs, sizeof *took, by_value);
  printf("%.2f\n", took[(runs - 1) / 2]);
  free(took);
  return 0;
}
