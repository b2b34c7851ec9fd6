/*
 * Runs a sway compositor for the tests and talks to it. SwayRig::start makes a temporary folder,
 * runs the rig's sway-up.sh there and takes WAYLAND_DISPLAY and SWAYSOCK from its output; clients
 * run through spawn with client_env, their output going to files in that folder. Requests use one
 * IPC connection per call, while window events arrive on one lasting subscriber connection whose
 * buffer carries over between reads, so subscribe_windows must run before a window maps for
 * next_new_window to report it. The destructor runs sway-down.sh and removes the folder.
 */
#include "support/sway_rig.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace test_support {

using namespace std::chrono_literals;

namespace {

std::string read_file(const std::string& p) {
  // A file that cannot be read gives an empty string.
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
  // posix_spawnp searches PATH for argv[0] and the child inherits this process's environment; a
  // failed start returns empty output.
  int rc = posix_spawnp(&pid, av[0], &fa, nullptr, av.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(p[1]);
  std::string out;
  // Output is read to end of stream before the child is reaped.
  if (rc == 0) {
    char buf[65536];
    ssize_t n;
    while ((n = read(p[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    waitpid(pid, nullptr, 0);
  }
  close(p[0]);
  return out;
}

// sway's IPC: each message is "i3-ipc", the payload's length and the message's type (both
// 32-bit, in the machine's order), then the payload.
constexpr char kIpcMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
// 6 magic bytes plus two 32-bit fields make 14, so a 4-byte payload such as "exit" travels as 18
// bytes.
constexpr std::size_t kIpcHeader = sizeof kIpcMagic + 8;
constexpr std::uint32_t kRunCommand = 0, kSubscribe = 2, kGetTree = 4;
constexpr std::uint32_t kWindowEvent = 0x80000003u, kTickEvent = 0x80000007u;

// How long a request may wait for its reply: a compositor beside a few busy processes per core
// answers within seconds; one that does not answer in a minute is not answering.
constexpr auto kIpcReplyLimit = 60s;

int ipc_connect(const std::string& socket_path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (socket_path.size() >= sizeof addr.sun_path) {
    close(fd);
    return -1;
  }
  std::memcpy(addr.sun_path, socket_path.c_str(), socket_path.size() + 1);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool ipc_send(int fd, std::uint32_t type, const std::string& payload) {
  std::string message(kIpcMagic, sizeof kIpcMagic);
  const auto length = static_cast<std::uint32_t>(payload.size());
  message.append(reinterpret_cast<const char*>(&length), sizeof length);
  message.append(reinterpret_cast<const char*>(&type), sizeof type);
  message += payload;
  std::size_t sent = 0;
  while (sent < message.size()) {
    const ssize_t n = send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

struct IpcMessage {
  std::uint32_t type = 0;
  std::string payload;
};

// The next whole message from `buf` and then `fd`, waiting until `until`; none when the time
// ran out or the connection failed. Bytes of a later message stay in `buf`.
std::optional<IpcMessage> ipc_read(int fd, std::string& buf,
                                   std::chrono::steady_clock::time_point until) {
  for (;;) {
    if (buf.size() >= kIpcHeader) {
      std::uint32_t length = 0, type = 0;
      std::memcpy(&length, buf.data() + sizeof kIpcMagic, sizeof length);
      std::memcpy(&type, buf.data() + sizeof kIpcMagic + 4, sizeof type);
      // A message is taken only once its whole payload is buffered; a partial one waits for more
      // bytes.
      if (buf.size() >= kIpcHeader + length) {
        IpcMessage message{type, buf.substr(kIpcHeader, length)};
        buf.erase(0, kIpcHeader + length);
        return message;
      }
    }
    // Truncating to whole milliseconds makes less than 1 ms left count as time up.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    char chunk[65536];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    // End of stream or a read error ends the read as a failure.
    if (n <= 0) return std::nullopt;
    buf.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace

std::string make_temp_dir(const std::string& tag) {
  // The folder is TMPDIR (or /tmp) plus "fenra-TAG-" and six characters mkdtemp fills in; empty on
  // failure.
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
    // WNOHANG with a 10 ms sleep polls rather than blocks, so the limit holds.
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      // pid goes to -1 once reaped, so signal cannot reach a process that later takes the number.
      pid = -1;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      // Death by signal maps to 128 plus its number, as shells report it: SIGKILL gives 137.
      return 128 + WTERMSIG(status);
    }
    // -1 means both a failed waitpid and a timeout; on timeout the child keeps running.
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
  // The child's environment starts empty: only PATH, the checking build's variables and HOME, set
  // to the rig's folder, come before `env`.
  if (const char* p = std::getenv("PATH")) envs.push_back(std::string("PATH=") + p);
  // The checking build's settings (suppressions among them) hold for the programs it starts.
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "LD_PRELOAD"})
    if (const char* v = std::getenv(name)) envs.push_back(std::string(name) + "=" + v);
  envs.push_back("HOME=" + dir);
  // A later entry replaces an earlier one of the same name: a program reads the first.
  for (auto& e : env) {
    // The name keeps its '=', so "FOO=1" replaces "FOO=..." but leaves "FOOBAR=..." alone.
    const auto name = e.substr(0, e.find('=') + 1);
    std::erase_if(envs, [&](const std::string& x) { return x.rfind(name, 0) == 0; });
    envs.push_back(e);
  }
  std::vector<char*> av, ev;
  for (auto& a : argv) av.push_back(const_cast<char*>(a.c_str()));
  av.push_back(nullptr);
  for (auto& e : envs) ev.push_back(const_cast<char*>(e.c_str()));
  ev.push_back(nullptr);
  // A failed start leaves pid at -1, for which signal does nothing.
  if (posix_spawnp(&c.pid, av[0], &fa, nullptr, av.data(), ev.data()) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return c;
}

std::unique_ptr<SwayRig> SwayRig::start() {
  std::unique_ptr<SwayRig> rig(new SwayRig());
  rig->dir_ = make_temp_dir("sway");
  if (rig->dir_.empty()) return nullptr;
  chmod(rig->dir_.c_str(), 0755);  // sway runs under another uid and must reach its folder
  // client-runtime becomes the clients' XDG_RUNTIME_DIR through client_env.
  mkdir((rig->dir_ + "/client-runtime").c_str(), 0700);
  std::string out = run_capture({rig_script("sway-up.sh"), rig->dir_});
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    // 16 and 9 are the lengths of the two prefixes; a later line of the same kind overrides an
    // earlier one.
    if (line.rfind("WAYLAND_DISPLAY=", 0) == 0) rig->wayland_display_ = line.substr(16);
    if (line.rfind("SWAYSOCK=", 0) == 0) rig->swaysock_ = line.substr(9);
  }
  if (rig->wayland_display_.empty() || rig->swaysock_.empty()) {
    std::fprintf(stderr, "sway did not start\n");
    // stop runs sway-down.sh on a half-started compositor; dropping rig at the return then removes
    // the folder.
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
  // stopped_ makes stop run once, so the destructor's call after an explicit stop does nothing.
  if (stopped_) return;
  stopped_ = true;
  if (subscriber_fd_ >= 0) close(subscriber_fd_);
  subscriber_fd_ = -1;
  run_capture({rig_script("sway-down.sh"), dir_});
}

std::vector<std::string> SwayRig::client_env() const {
  return {"WAYLAND_DISPLAY=" + wayland_display_, "XDG_RUNTIME_DIR=" + dir_ + "/client-runtime"};
}

std::string SwayRig::swaymsg(const std::vector<std::string>& args) const {
  std::uint32_t type = kRunCommand;
  std::string payload;
  // Only "-t get_tree" goes as a typed message; any other words join with spaces into one command:
  // {"workspace", "2"} becomes "workspace 2".
  if (args.size() == 2 && args[0] == "-t") {
    if (args[1] != "get_tree") {
      std::fprintf(stderr, "the sway rig does not send %s\n", args[1].c_str());
      return {};
    }
    type = kGetTree;
  } else {
    for (const auto& word : args) payload += (payload.empty() ? "" : " ") + word;
  }
  const int fd = ipc_connect(swaysock_);
  if (fd < 0) return {};
  std::string buf;
  std::optional<IpcMessage> reply;
  if (ipc_send(fd, type, payload))
    reply = ipc_read(fd, buf, std::chrono::steady_clock::now() + kIpcReplyLimit);
  close(fd);
  // Each failure, from connecting to the reply's deadline, yields an empty string.
  return reply ? reply->payload : std::string();
}

std::string SwayRig::stable_tree(std::chrono::milliseconds limit) const {
  auto until = std::chrono::steady_clock::now() + limit;
  std::string prev = swaymsg({"-t", "get_tree"});
  for (;;) {
    std::this_thread::sleep_for(100ms);
    std::string cur = swaymsg({"-t", "get_tree"});
    // Two reads 100 ms apart that match count as stable; past the limit the latest tree is
    // returned anyway.
    if (cur == prev || std::chrono::steady_clock::now() > until) return cur;
    prev = cur;
  }
}

bool SwayRig::screenshot(const std::string& png, const std::string& geometry) const {
  std::vector<std::string> env = {"WAYLAND_DISPLAY=" + wayland_display_};
  std::vector<std::string> argv = {"grim"};
  // An empty geometry lets grim take the whole output.
  if (!geometry.empty()) {
    argv.push_back("-g");
    argv.push_back(geometry);
  }
  argv.push_back(png);
  Child c = spawn(argv, env, dir_, "grim");
  // grim waits for the compositor to draw the frame it copies: seconds on a busy machine.
  if (c.wait(60000ms) == 0) return true;
  // A grim that failed or hung is killed and reaped with a short wait.
  c.signal(SIGKILL);
  c.wait(5000ms);
  return false;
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
    // Only the colour channels are checked; a pixel outside the picture or a failed screenshot
    // ends the wait with false.
    const bool desktop = px[0] == kDesktop && px[1] == kDesktop && px[2] == kDesktop;
    if (!desktop) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(100ms);
  }
}

void SwayRig::subscribe_windows() {
  // A new subscription replaces the old one, and the buffer is cleared so no bytes of the old
  // connection get parsed.
  if (subscriber_fd_ >= 0) close(subscriber_fd_);
  subscriber_buf_.clear();
  subscriber_fd_ = ipc_connect(swaysock_);
  if (subscriber_fd_ < 0) return;
  // Tick events too: sway answers a subscription to them with a first tick at once, which tells
  // that the subscription is live. A window mapped before that would go unreported.
  if (!ipc_send(subscriber_fd_, kSubscribe, R"(["window","tick"])")) return;
  const auto until = std::chrono::steady_clock::now() + kIpcReplyLimit;
  // Messages before the first tick, the subscription's own reply among them, are dropped; without
  // a tick within the limit the connection stays open with the subscription unconfirmed.
  while (auto message = ipc_read(subscriber_fd_, subscriber_buf_, until))
    if (message->type == kTickEvent) return;
}

std::optional<std::string> SwayRig::next_new_window(std::chrono::milliseconds limit) {
  if (subscriber_fd_ < 0) return std::nullopt;
  const auto until = std::chrono::steady_clock::now() + limit;
  while (auto message = ipc_read(subscriber_fd_, subscriber_buf_, until)) {
    // Events other than window ones, and window events of any change but "new", are consumed and
    // lost.
    if (message->type != kWindowEvent) continue;
    const auto& json = message->payload;
    // The two spellings cover JSON with and without a space after the colon.
    if (json.find("\"change\": \"new\"") != std::string::npos ||
        json.find("\"change\":\"new\"") != std::string::npos)
      return json;
  }
  return std::nullopt;
}

std::size_t finer_than_logical_pixels(const RgbaImage& shot, int left, int top, int right,
                                      int bottom) {
  // Left and top round up to even coordinates, so blocks start where a logical pixel drawn at
  // scale 2 would: left 3 becomes 4.
  left += left % 2;
  top += top % 2;
  right = std::min(right, shot.width - 1);
  bottom = std::min(bottom, shot.height - 1);
  std::size_t finer = 0;
  // right and bottom are inclusive: with left 0 and right 5, blocks start at x = 0, 2 and 4.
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

}  // namespace test_support
