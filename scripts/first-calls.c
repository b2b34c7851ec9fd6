// Which of a program's functions run in its first seconds: every function entry of the program
// gets a one-shot breakpoint; the first time any thread (or a child between fork and exec) enters
// a function, its offset from the program's load address is noted and the original byte is put
// back, so each function costs one stop. Children that exec another program are let go. The
// program is killed after the given seconds, and the offsets are written in the order they were
// first entered, each with the milliseconds since start.
//
// Usage: first-calls SECONDS ENTRIES OUT PROGRAM [ARGS...]
//   ENTRIES: hexadecimal offsets of the function entries, one a line (from the symbol table).
// Used by scripts/link-order.sh; x86-64 Linux only.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { kBreak = 0xcc };

typedef struct {
  uint64_t offset;
  unsigned char original;
  int hit;
} Entry;

static Entry* entries;
static size_t entry_count;
static volatile sig_atomic_t time_is_up;

static void on_alarm(int sig) {
  (void)sig;
  time_is_up = 1;
}

static int by_offset(const void* a, const void* b) {
  uint64_t x = ((const Entry*)a)->offset, y = ((const Entry*)b)->offset;
  return x < y ? -1 : x > y;
}

static Entry* find(uint64_t offset) {
  size_t lo = 0, hi = entry_count;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (entries[mid].offset == offset) return &entries[mid];
    if (entries[mid].offset < offset)
      lo = mid + 1;
    else
      hi = mid;
  }
  return NULL;
}

static int read_entries(const char* path) {
  FILE* f = fopen(path, "r");
  if (!f) return -1;
  size_t capacity = 4096;
  entries = malloc(capacity * sizeof *entries);
  unsigned long long offset;
  while (fscanf(f, "%llx", &offset) == 1) {
    if (entry_count == capacity) {
      capacity *= 2;
      entries = realloc(entries, capacity * sizeof *entries);
    }
    entries[entry_count++] = (Entry){.offset = offset};
  }
  fclose(f);
  qsort(entries, entry_count, sizeof *entries, by_offset);
  size_t unique = 0;  // aliases (a constructor's two names, say) share one entry
  for (size_t i = 0; i < entry_count; ++i)
    if (unique == 0 || entries[unique - 1].offset != entries[i].offset)
      entries[unique++] = entries[i];
  entry_count = unique;
  return 0;
}

// The load address of the program: the start of its mapping at file offset 0.
static uint64_t load_address(pid_t pid, const char* program) {
  char path[64], line[4096], exe[4096];
  snprintf(path, sizeof path, "/proc/%d/exe", pid);
  ssize_t n = readlink(path, exe, sizeof exe - 1);
  if (n < 0) return 0;
  exe[n] = 0;
  snprintf(path, sizeof path, "/proc/%d/maps", pid);
  FILE* f = fopen(path, "r");
  if (!f) return 0;
  uint64_t base = 0;
  while (fgets(line, sizeof line, f)) {
    unsigned long long start, offset;
    char name[4096] = "";
    if (sscanf(line, "%llx-%*x %*s %llx %*s %*s %4095s", &start, &offset, name) >= 2 &&
        offset == 0 && strcmp(name, exe) == 0) {
      base = start;
      break;
    }
  }
  fclose(f);
  (void)program;
  return base;
}

static int memory_of(pid_t tid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/mem", tid);
  return open(path, O_RDWR | O_CLOEXEC);
}

static double now_ms(const struct timespec* t0) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (t.tv_sec - t0->tv_sec) * 1e3 + (t.tv_nsec - t0->tv_nsec) / 1e6;
}

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: first-calls SECONDS ENTRIES OUT PROGRAM [ARGS...]\n");
    return 2;
  }
  unsigned seconds = (unsigned)atoi(argv[1]);
  if (read_entries(argv[2]) != 0 || entry_count == 0) {
    fprintf(stderr, "first-calls: no entries in %s\n", argv[2]);
    return 2;
  }
  FILE* out = fopen(argv[3], "w");
  if (!out) {
    perror(argv[3]);
    return 2;
  }

  pid_t pid = fork();
  if (pid == 0) {
    ptrace(PTRACE_TRACEME, 0, NULL, NULL);
    execvp(argv[4], argv + 4);
    _exit(127);
  }
  int status;
  if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
    fprintf(stderr, "first-calls: %s did not start\n", argv[4]);
    return 1;
  }
  struct timespec t0;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  ptrace(PTRACE_SETOPTIONS, pid, NULL,
         (void*)(PTRACE_O_TRACECLONE | PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK |
                 PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL));

  uint64_t base = load_address(pid, argv[4]);
  int mem = memory_of(pid);
  if (base == 0 || mem < 0) {
    fprintf(stderr, "first-calls: cannot find or open the program's memory\n");
    kill(pid, SIGKILL);
    return 1;
  }
  // All breakpoints in one read and one write of the span they cover.
  uint64_t first = entries[0].offset, span = entries[entry_count - 1].offset - first + 1;
  unsigned char* text = malloc(span);
  if (pread(mem, text, span, (off_t)(base + first)) != (ssize_t)span) {
    perror("first-calls: reading the program's text");
    kill(pid, SIGKILL);
    return 1;
  }
  for (size_t i = 0; i < entry_count; ++i) {
    entries[i].original = text[entries[i].offset - first];
    text[entries[i].offset - first] = kBreak;
  }
  if (pwrite(mem, text, span, (off_t)(base + first)) != (ssize_t)span) {
    perror("first-calls: writing the breakpoints");
    kill(pid, SIGKILL);
    return 1;
  }
  close(mem);
  free(text);

  struct sigaction alarm_action = {.sa_handler = on_alarm};  // no SA_RESTART: waitpid returns
  sigaction(SIGALRM, &alarm_action, NULL);
  alarm(seconds);
  ptrace(PTRACE_CONT, pid, NULL, NULL);

  size_t hits = 0;
  int ended_early = 0;
  while (!time_is_up) {
    pid_t tid = waitpid(-1, &status, __WALL);
    if (tid < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      if (tid == pid) {
        fprintf(stderr, "first-calls: the program ended before the time was up\n");
        ended_early = 1;
        break;
      }
      continue;
    }
    if (!WIFSTOPPED(status)) continue;
    int sig = WSTOPSIG(status), event = status >> 16;
    if (event == PTRACE_EVENT_EXEC && tid != pid) {
      ptrace(PTRACE_DETACH, tid, NULL, NULL);  // another program now: nothing of ours runs
      continue;
    }
    if (event != 0 || sig == SIGSTOP) {  // clone, fork and exec events; a new tracee's stop
      ptrace(PTRACE_CONT, tid, NULL, NULL);
      continue;
    }
    if (sig == SIGTRAP) {
      struct user_regs_struct regs;
      ptrace(PTRACE_GETREGS, tid, NULL, &regs);
      uint64_t at = regs.rip - 1;
      Entry* e = at >= base ? find(at - base) : NULL;
      if (e) {
        // A forked child has memory of its own: the byte goes back where this thread runs.
        int tm = memory_of(tid);
        unsigned char byte = 0;
        if (tm >= 0 && pread(tm, &byte, 1, (off_t)at) == 1 && byte == kBreak)
          if (pwrite(tm, &e->original, 1, (off_t)at) != 1) perror("first-calls: restoring");
        if (tm >= 0) close(tm);
        if (!e->hit) {
          e->hit = 1;
          ++hits;
          fprintf(out, "%llx %.1f\n", (unsigned long long)e->offset, now_ms(&t0));
        }
        regs.rip = at;
        ptrace(PTRACE_SETREGS, tid, NULL, &regs);
        ptrace(PTRACE_CONT, tid, NULL, NULL);
        continue;
      }
    }
    ptrace(PTRACE_CONT, tid, NULL, (void*)(intptr_t)sig);  // the program's own signal
  }
  kill(pid, SIGKILL);
  while (waitpid(-1, &status, __WALL) > 0) {
  }
  fclose(out);
  fprintf(stderr, "first-calls: %zu of %zu functions entered\n", hits, entry_count);
  return ended_early;
}
