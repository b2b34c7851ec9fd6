#include "text_scale/watcher.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "fenra/utf8.h"

extern char** environ;

namespace fenra {

namespace {

// Spawns argv with stdout piped, stderr to /dev/null and every signal unblocked in the child.
// stdin_null: stdin from /dev/null (else inherited). Returns the pid and the read end, or -1.
pid_t spawn_piped(const std::vector<std::string>& args, bool stdin_null, int* out_fd) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, p[1], 1);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  if (stdin_null) posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_t at;
  posix_spawnattr_init(&at);
  sigset_t empty;
  sigemptyset(&empty);
  posix_spawnattr_setsigmask(&at, &empty);
  posix_spawnattr_setflags(&at, POSIX_SPAWN_SETSIGMASK);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &fa, &at, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&at);
  close(p[1]);
  if (rc != 0) {
    close(p[0]);
    return -1;
  }
  *out_fd = p[0];
  return pid;
}

ssize_t read_retry(int fd, char* buf, std::size_t n) {
  for (;;) {
    ssize_t r = read(fd, buf, n);
    if (r < 0 && errno == EINTR) continue;
    return r;
  }
}

void initial_value(const std::function<bool(float)>& send) {
  int fd = -1;
  pid_t pid = spawn_piped(
      {"gsettings", "get", "org.gnome.desktop.interface", "text-scaling-factor"}, true, &fd);
  if (pid < 0) return;
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t r = read_retry(fd, buf, sizeof buf);
    if (r <= 0) break;
    out.append(buf, static_cast<std::size_t>(r));
  }
  close(fd);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!valid_utf8(out)) return;
  if (auto v = parse_text_scale(out)) send(*v);
}

void watch(const std::function<bool(float)>& send) {
  initial_value(send);
  int fd = -1;
  pid_t pid = spawn_piped(
      {"gsettings", "monitor", "org.gnome.desktop.interface", "text-scaling-factor"}, false, &fd);
  if (pid < 0) return;
  // One line without its "\n" (and one "\r" before it); false when reading must stop.
  auto handle = [&send](std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!valid_utf8(line)) return false;
    if (auto v = parse_text_scale(line)) return send(*v);
    return true;
  };
  std::string pending;
  char buf[8192];
  bool stop = false;
  while (!stop) {
    ssize_t r = read_retry(fd, buf, sizeof buf);
    if (r < 0) break;
    if (r == 0) {
      // The output ended: a last line without a line feed still counts.
      if (!pending.empty()) handle(std::move(pending));
      break;
    }
    pending.append(buf, static_cast<std::size_t>(r));
    std::size_t nl;
    while (!stop && (nl = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      stop = !handle(std::move(line));
    }
  }
  close(fd);
  kill(pid, SIGKILL);
  // Reaped without waiting so that no zombie outlives the watcher when it has already died.
  waitpid(pid, nullptr, WNOHANG);
}

}  // namespace

std::optional<float> parse_text_scale(std::string_view text) {
  auto cut = text.find_last_of(" :");
  std::string_view tail = cut == std::string_view::npos ? text : text.substr(cut + 1);
  auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!tail.empty() && is_space(tail.front())) tail.remove_prefix(1);
  while (!tail.empty() && is_space(tail.back())) tail.remove_suffix(1);
  if (tail.empty()) return std::nullopt;
  std::string s(tail);
  // strtof also reads hexadecimal forms; a text-scaling factor is a decimal number.
  if (s.find_first_of("xX") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  float v = std::strtof(s.c_str(), &end);
  if (end != s.c_str() + s.size()) return std::nullopt;
  if (std::isnan(v) || !(v > 0.0f)) return std::nullopt;
  return v;
}

void spawn_text_scale_watcher(std::function<bool(float)> send) {
  try {
    std::thread t([send = std::move(send)]() {
      pthread_setname_np(pthread_self(), "fenra-text-scale");
      watch(send);
    });
    t.detach();
  } catch (...) {
    // Without the watcher the text scale simply stays at 1.0.
  }
}

}  // namespace fenra
