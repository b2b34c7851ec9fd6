#include "support/compositor_peer.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace talvio::test {

CompositorPeer::CompositorPeer(std::vector<std::string> replies) {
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
  thread_ = std::thread([this, r = std::move(replies)]() mutable { serve(std::move(r)); });
}

CompositorPeer::~CompositorPeer() {
  if (!finished_) {
    // Unblocks an accept that will never be answered, so a failing test cannot hang here.
    ::shutdown(listen_fd_, SHUT_RDWR);
  }
  finish();
  std::error_code ec;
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
      if (got.find('\n') != std::string::npos) break;
    }
    {
      std::lock_guard lock(mutex_);
      received_.push_back(got);
    }
    size_t off = 0;
    while (off < reply.size()) {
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
    if (thread_.joinable()) thread_.join();
    ::close(listen_fd_);
  }
  std::lock_guard lock(mutex_);
  return received_;
}

}  // namespace talvio::test
