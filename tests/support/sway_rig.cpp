#include "support/sway_rig.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace test_support {

using namespace std::chrono_literals;

namespace {

std::string read_file(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string rig_script(const char* name) {
  return std::string(TALVIO_SOURCE_DIR) + "/tests/rig/" + name;
}

// Runs argv to completion with stdout captured.
std::string run_capture(const std::vector<std::string>& argv) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, p[1], 1);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> av;
  for (auto& a : argv) av.push_back(const_cast<char*>(a.c_str()));
  av.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawnp(&pid, av[0], &fa, nullptr, av.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(p[1]);
  std::string out;
  if (rc == 0) {
    char buf[65536];
    ssize_t n;
    while ((n = read(p[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    waitpid(pid, nullptr, 0);
  }
  close(p[0]);
  return out;
}

}  // namespace

std::string make_temp_dir(const std::string& tag) {
  std::string tmpl = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  tmpl += "/fenra-" + tag + "-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  char* d = mkdtemp(buf.data());
  return d ? std::string(d) : std::string();
}

int Child::wait(std::chrono::milliseconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      pid = -1;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      return 128 + WTERMSIG(status);
    }
    if (r < 0) return -1;
    if (std::chrono::steady_clock::now() > until) return -1;
    std::this_thread::sleep_for(10ms);
  }
}

void Child::signal(int signo) const {
  if (pid > 0) kill(pid, signo);
}

std::string Child::out() const {
  return read_file(stdout_path);
}
std::string Child::err() const {
  return read_file(stderr_path);
}

Child spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& dir, const std::string& tag) {
  Child c;
  c.stdout_path = dir + "/" + tag + ".out";
  c.stderr_path = dir + "/" + tag + ".err";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, c.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&fa, 2, c.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::vector<std::string> envs;
  if (const char* p = std::getenv("PATH")) envs.push_back(std::string("PATH=") + p);
  // The checking build's settings (suppressions among them) hold for the programs it starts.
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "LD_PRELOAD"})
    if (const char* v = std::getenv(name)) envs.push_back(std::string(name) + "=" + v);
  envs.push_back("HOME=" + dir);
  // A later entry replaces an earlier one of the same name: a program reads the first.
  for (auto& e : env) {
    const auto name = e.substr(0, e.find('=') + 1);
    std::erase_if(envs, [&](const std::string& x) { return x.rfind(name, 0) == 0; });
    envs.push_back(e);
  }
  std::vector<char*> av, ev;
  for (auto& a : argv) av.push_back(const_cast<char*>(a.c_str()));
  av.push_back(nullptr);
  for (auto& e : envs) ev.push_back(const_cast<char*>(e.c_str()));
  ev.push_back(nullptr);
  if (posix_spawnp(&c.pid, av[0], &fa, nullptr, av.data(), ev.data()) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return c;
}

std::unique_ptr<SwayRig> SwayRig::start() {
  std::unique_ptr<SwayRig> rig(new SwayRig());
  rig->dir_ = make_temp_dir("sway");
  if (rig->dir_.empty()) return nullptr;
  chmod(rig->dir_.c_str(), 0755);  // sway runs under another uid and must reach its folder
  mkdir((rig->dir_ + "/client-runtime").c_str(), 0700);
  std::string out = run_capture({rig_script("sway-up.sh"), rig->dir_});
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("WAYLAND_DISPLAY=", 0) == 0) rig->wayland_display_ = line.substr(16);
    if (line.rfind("SWAYSOCK=", 0) == 0) rig->swaysock_ = line.substr(9);
  }
  if (rig->wayland_display_.empty() || rig->swaysock_.empty()) {
    std::fprintf(stderr, "sway did not start\n");
    rig->stop();
    return nullptr;
  }
  return rig;
}

SwayRig::~SwayRig() {
  stop();
  // The folder holds the compositor's files, screenshots, program logs and whatever a test
  // put there (an installed copy of the program is 200 MB): left behind, each run of the suite
  // would add to /tmp until the disk is full.
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
}

void SwayRig::stop() {
  if (stopped_) return;
  stopped_ = true;
  if (subscriber_.pid > 0) {
    subscriber_.signal(SIGTERM);
    subscriber_.wait(2000ms);
  }
  if (subscriber_fd_ >= 0) close(subscriber_fd_);
  run_capture({rig_script("sway-down.sh"), dir_});
}

std::vector<std::string> SwayRig::client_env() const {
  return {"WAYLAND_DISPLAY=" + wayland_display_, "XDG_RUNTIME_DIR=" + dir_ + "/client-runtime"};
}

std::string SwayRig::swaymsg(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"swaymsg", "-s", swaysock_};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_capture(argv);
}

std::string SwayRig::stable_tree(std::chrono::milliseconds limit) const {
  auto until = std::chrono::steady_clock::now() + limit;
  std::string prev = swaymsg({"-t", "get_tree"});
  for (;;) {
    std::this_thread::sleep_for(100ms);
    std::string cur = swaymsg({"-t", "get_tree"});
    if (cur == prev || std::chrono::steady_clock::now() > until) return cur;
    prev = cur;
  }
}

bool SwayRig::screenshot(const std::string& png, const std::string& geometry) const {
  std::vector<std::string> env = {"WAYLAND_DISPLAY=" + wayland_display_};
  std::vector<std::string> argv = {"grim"};
  if (!geometry.empty()) {
    argv.push_back("-g");
    argv.push_back(geometry);
  }
  argv.push_back(png);
  Child c = spawn(argv, env, dir_, "grim");
  return c.wait(10000ms) == 0;
}

bool SwayRig::screenshot_drawn(const std::string& png, int x, int y,
                               std::chrono::milliseconds limit) const {
  // sway's empty desktop is this grey.
  constexpr unsigned char kDesktop = 63;
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (!screenshot(png)) return false;
    unsigned char px[4] = {};
    if (!png_pixel(png, x, y, px)) return false;
    const bool desktop = px[0] == kDesktop && px[1] == kDesktop && px[2] == kDesktop;
    if (!desktop) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(100ms);
  }
}

void SwayRig::subscribe_windows() {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, p[1], 1);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  // Tick events too: sway answers a subscription to them with a first tick at once, which tells
  // that the subscription is live.
  std::vector<std::string> argv = {"swaymsg", "-s", swaysock_,   "-m",
                                   "-r",      "-t", "subscribe", "[\"window\",\"tick\"]"};
  std::vector<char*> av;
  for (auto& a : argv) av.push_back(const_cast<char*>(a.c_str()));
  av.push_back(nullptr);
  posix_spawnp(&subscriber_.pid, "swaymsg", &fa, nullptr, av.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(p[1]);
  subscriber_fd_ = p[0];
  // A window mapped before the subscription is live would go unreported: wait for the first
  // tick. What follows it is kept for next_new_window.
  const auto until = std::chrono::steady_clock::now() + 30s;
  for (;;) {
    auto first = subscriber_buf_.find("\"first\": true");
    if (first == std::string::npos) first = subscriber_buf_.find("\"first\":true");
    if (first != std::string::npos) {
      const auto nl = subscriber_buf_.find('\n', first);
      if (nl != std::string::npos) {
        subscriber_buf_.erase(0, nl + 1);
        return;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    pollfd pfd{subscriber_fd_, POLLIN, 0};
    if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) <= 0) return;
    char buf[8192];
    const ssize_t n = read(subscriber_fd_, buf, sizeof buf);
    if (n <= 0) return;
    subscriber_buf_.append(buf, static_cast<size_t>(n));
  }
}

std::optional<std::string> SwayRig::next_new_window(std::chrono::milliseconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    auto nl = subscriber_buf_.find('\n');
    while (nl != std::string::npos) {
      std::string line = subscriber_buf_.substr(0, nl);
      subscriber_buf_.erase(0, nl + 1);
      if (line.find("\"change\": \"new\"") != std::string::npos ||
          line.find("\"change\":\"new\"") != std::string::npos)
        return line;
      nl = subscriber_buf_.find('\n');
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0 || subscriber_fd_ < 0) return std::nullopt;
    pollfd pfd{subscriber_fd_, POLLIN, 0};
    if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    char buf[8192];
    ssize_t n = read(subscriber_fd_, buf, sizeof buf);
    if (n <= 0) return std::nullopt;
    subscriber_buf_.append(buf, static_cast<size_t>(n));
  }
}

std::size_t finer_than_logical_pixels(const RgbaImage& shot, int left, int top, int right,
                                      int bottom) {
  left += left % 2;
  top += top % 2;
  right = std::min(right, shot.width - 1);
  bottom = std::min(bottom, shot.height - 1);
  std::size_t finer = 0;
  for (int y = top; y + 1 <= bottom; y += 2)
    for (int x = left; x + 1 <= right; x += 2) {
      const unsigned char* a = shot.at(x, y);
      for (auto [dx, dy] : {std::pair{1, 0}, {0, 1}, {1, 1}})
        if (!std::equal(a, a + 3, shot.at(x + dx, y + dy))) {
          ++finer;
          break;
        }
    }
  return finer;
}

std::optional<RgbaImage> read_png(const std::string& path) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return std::nullopt;
  img.format = PNG_FORMAT_RGBA;
  RgbaImage out;
  out.pixels.resize(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, out.pixels.data(), 0, nullptr)) return std::nullopt;
  out.width = static_cast<int>(img.width);
  out.height = static_cast<int>(img.height);
  return out;
}

bool png_pixel(const std::string& path, int x, int y, unsigned char rgba[4], int* width,
               int* height) {
  auto img = read_png(path);
  if (!img) return false;
  if (width) *width = img->width;
  if (height) *height = img->height;
  if (x < 0 || y < 0 || x >= img->width || y >= img->height) return false;
  std::memcpy(rgba, img->at(x, y), 4);
  return true;
}

}  // namespace test_support
