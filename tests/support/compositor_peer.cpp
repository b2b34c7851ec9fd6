/*
 * Two fake compositor request sockets. CompositorPeer creates a fresh temporary folder, listens on
 * a Unix socket named after kDisplay in it, and a thread answers one connection per canned reply:
 * it reads up to the first line feed, stores that under the mutex, sends the reply and closes.
 * finish joins that thread and returns what was stored. LateSwitchingCompositor passes each
 * request to answer through a SocketServer: listings describe the screens with applied switches,
 * other requests carrying connector and enabled are queued as switches, and apply_switches both
 * applies them and may cap how many listings are answered.
 */
#include "support/compositor_peer.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace talvio::test {

CompositorPeer::CompositorPeer(std::vector<std::string> replies) {
  // mkdtemp replaces the XXXXXX in place, so tmpl becomes the created folder's path.
  std::string tmpl = (std::filesystem::temp_directory_path() / "compositor-peer-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  runtime_dir_ = tmpl;
  std::string path = runtime_dir_ + "/kolm-" + kDisplay + ".sock";
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      ::listen(listen_fd_, 16) != 0) {
    throw std::runtime_error("cannot listen on " + path);
  }
  // The thread starts only after listening succeeded, with the replies moved into it.
  thread_ = std::thread([this, r = std::move(replies)]() mutable { serve(std::move(r)); });
}

CompositorPeer::~CompositorPeer() {
  if (!finished_) {
    // Unblocks an accept that will never be answered, so a failing test cannot hang here.
    ::shutdown(listen_fd_, SHUT_RDWR);
  }
  finish();
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(runtime_dir_, ec);
}

void CompositorPeer::export_env() const {
  ::setenv("XDG_RUNTIME_DIR", runtime_dir_.c_str(), 1);
  ::setenv("WAYLAND_DISPLAY", kDisplay, 1);
}

void CompositorPeer::serve(std::vector<std::string> replies) {
  for (const auto& reply : replies) {
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;  // shut down by finish()
    // A request ends at its line feed, or at the client's end of stream when it sends none.
    std::string got;
    char buf[4096];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof(buf));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
      // Stops at the first chunk holding a line feed; bytes after it in that chunk are kept too.
      if (got.find('\n') != std::string::npos) break;
    }
    {
      // Locked because finish reads received_ from the test's thread.
      std::lock_guard lock(mutex_);
      received_.push_back(got);
    }
    size_t off = 0;
    while (off < reply.size()) {
      // MSG_NOSIGNAL turns a client that already hung up into a failed send rather than SIGPIPE;
      // the rest of the reply is then dropped.
      ssize_t n = ::send(fd, reply.data() + off, reply.size() - off, MSG_NOSIGNAL);
      if (n <= 0) break;
      off += static_cast<size_t>(n);
    }
    ::close(fd);
  }
}

std::vector<std::string> CompositorPeer::finish() {
  if (!finished_) {
    finished_ = true;
    // Joined before the listening socket is closed, so the thread never accepts on a closed
    // descriptor; later calls only return the record.
    if (thread_.joinable()) thread_.join();
    ::close(listen_fd_);
  }
  std::lock_guard lock(mutex_);
  return received_;
}

namespace {

// The text of `key`'s value in a request of one flat JSON object: what follows `"key":` up to
// the next comma or closing brace, without its quotes.
std::optional<std::string> member(const std::string& request, std::string_view key) {
  // No whitespace is allowed around the colon: for {"action":"list_outputs"} and key action, the
  // text before the brace is "list_outputs", whose quotes are stripped below.
  const std::string pattern = "\"" + std::string(key) + "\":";
  const auto at = request.find(pattern);
  if (at == std::string::npos) return std::nullopt;
  const auto from = at + pattern.size();
  const auto to = request.find_first_of(",}", from);
  if (to == std::string::npos) return std::nullopt;
  std::string value = request.substr(from, to - from);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  return value;
}

std::string pair_text(const std::optional<std::pair<int, int>>& p) {
  // A screen with no position is listed with null.
  if (!p) return "null";
  return "[" + std::to_string(p->first) + "," + std::to_string(p->second) + "]";
}

}  // namespace

LateSwitchingCompositor::LateSwitchingCompositor(std::string socket_path,
                                                 std::vector<Screen> screens)
    : screens_(std::move(screens)),
      server_(std::move(socket_path),
              [this](const std::string& request) { return answer(request); }) {}

std::vector<LateSwitchingCompositor::Screen> LateSwitchingCompositor::screens_now() const {
  // Applied switches run in the order asked, so the last one for a connector wins: off then on
  // leaves it enabled.
  std::vector<Screen> screens = screens_;
  for (const Switch& s : switches_) {
    if (!s.applied) continue;
    for (Screen& screen : screens)
      if (screen.connector == s.connector) screen.enabled = s.on;
  }
  return screens;
}

std::string LateSwitchingCompositor::listing() const {
  std::lock_guard lock(mutex_);
  std::string out = R"({"mode":"extend","outputs":[)";
  bool first = true;
  for (const Screen& s : screens_now()) {
    const std::string mode =
        std::to_string(s.size.first) + "x" + std::to_string(s.size.second) + "@60.000";
    if (!first) out += ",";
    first = false;
    out += R"({"connector":")" + s.connector + R"(","primary":)" + (s.primary ? "true" : "false") +
           R"(,"enabled":)" + (s.enabled ? "true" : "false") +
           R"(,"scale":1.0,"scale_applied":1.0,"auto_scale":1.0,"current_mode":")" + mode +
           R"(","modes":[")" + mode + R"("],"position":)" + pair_text(s.position) +
           R"(,"logical_size":)" + pair_text(s.size) + "}";
  }
  return out + "]}";
}

bool LateSwitchingCompositor::enabled(const std::string& connector) const {
  std::lock_guard lock(mutex_);
  for (const Screen& s : screens_now())
    if (s.connector == connector) return s.enabled;
  return false;
}

void LateSwitchingCompositor::apply_switches(int listings) {
  std::lock_guard lock(mutex_);
  // Only switches asked so far are applied; any asked later stay pending until the next call.
  for (Switch& s : switches_) s.applied = true;
  listings_left_ = listings;
}

void LateSwitchingCompositor::every_listing_answered() {
  std::lock_guard lock(mutex_);
  // Without a count, listings are answered again without limit.
  listings_left_.reset();
}

std::optional<std::string> LateSwitchingCompositor::answer(const std::string& request) {
  if (member(request, "action") == "list_outputs") {
    {
      std::lock_guard lock(mutex_);
      if (listings_left_) {
        // With none left, the request gets no reply.
        if (*listings_left_ == 0) return std::nullopt;
        --*listings_left_;
      }
    }
    // listing() takes mutex_ itself, so the lock above must be released first; std::mutex is not
    // recursive.
    return listing() + "\n";
  }
  const auto connector = member(request, "connector");
  const auto enabled = member(request, "enabled");
  if (connector && enabled) {
    std::lock_guard lock(mutex_);
    // Only the exact text true switches a screen on; any other value switches it off.
    switches_.push_back({*connector, *enabled == "true"});
  }
  return std::string("{}\n");
}

}  // namespace talvio::test
