#include "text_scale/watcher.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fenra/child_process.h"
#include "fenra/utf8.h"

namespace fenra {

namespace {

// Starts a tool with stdout piped and stderr to /dev/null; stdin from /dev/null when stdin_null,
// else inherited. Returns the pid and the read end, or -1.
pid_t spawn_piped(const std::vector<std::string>& args, bool stdin_null, int* out_fd) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return -1;
  ChildSpec spec;
  spec.argv = args;
  spec.in = stdin_null ? kNullDevice : kInheritStream;
  spec.out = p[1];
  spec.err = kNullDevice;
  const auto pid = start_child(spec);
  close(p[1]);
  if (!pid) {
    close(p[0]);
    return -1;
  }
  *out_fd = p[0];
  return *pid;
}

// The "get" answers at once; one that does not is given up.
constexpr std::chrono::milliseconds kGetLimit{2000};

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
  const auto deadline = std::chrono::steady_clock::now() + granted_tool_time(kGetLimit);
  std::string out;
  char buf[4096];
  bool complete = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) == 0) break;
    ssize_t r = read_retry(fd, buf, sizeof buf);
    if (r <= 0) {
      complete = r == 0;
      break;
    }
    // An answer this long is no value: give up on it rather than keep it.
    if (out.size() + static_cast<std::size_t>(r) > kTextScaleLineLimit) break;
    out.append(buf, static_cast<std::size_t>(r));
  }
  close(fd);
  if (!wait_tool(pid, deadline).ended || !complete) return;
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
  LineCutter lines;
  char buf[8192];
  bool stop = false;
  while (!stop) {
    ssize_t r = read_retry(fd, buf, sizeof buf);
    if (r < 0) break;
    if (r == 0) {
      // The output ended: a last line without a line feed still counts.
      if (auto last = lines.finish()) handle(std::move(*last));
      break;
    }
    for (auto& line : lines.push(std::string_view(buf, static_cast<std::size_t>(r)))) {
      if (!handle(std::move(line))) {
        stop = true;
        break;
      }
    }
  }
  close(fd);
  // Killed and reaped here; when the program ends first, end_tool_children() has done both.
  kill_tool(pid);
}

}  // namespace

std::vector<std::string> LineCutter::push(std::string_view bytes) {
  std::vector<std::string> out;
  while (!bytes.empty()) {
    const std::size_t nl = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, nl);
    if (!skipping_) {
      if (pending_.size() + piece.size() > limit_) {
        // Too long to be a value: dropped now and up to its end.
        skipping_ = true;
        pending_.clear();
        pending_.shrink_to_fit();
      } else {
        pending_.append(piece);
      }
    }
    if (nl == std::string_view::npos) break;
    if (!skipping_) out.push_back(std::move(pending_));
    pending_.clear();
    skipping_ = false;
    bytes.remove_prefix(nl + 1);
  }
  return out;
}

std::optional<std::string> LineCutter::finish() {
  if (skipping_ || pending_.empty()) return std::nullopt;
  return std::exchange(pending_, std::string());
}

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
