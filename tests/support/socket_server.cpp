/*
 * Implements the test compositor socket: the constructor binds and starts serve on a thread, which
 * accepts connections, reads each request through read_request, records it and hands it to reply.
 * The destructor writes one byte to the wake pipe and never reads it, so wake_[0] stays readable
 * and stops serve and any read_request still waiting.
 */
#include "support/socket_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace talvio::test {

SocketServer::SocketServer(std::string path, Answer answer, bool concurrent)
    : path_(std::move(path)), answer_(std::move(answer)), concurrent_(concurrent) {
  ::unlink(path_.c_str());
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // A path longer than sun_path is cut short; the zeroed address keeps it terminated.
  std::strncpy(addr.sun_path, path_.c_str(), sizeof(addr.sun_path) - 1);
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      ::listen(listen_fd_, 64) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0)
    throw std::runtime_error("cannot listen on " + path_);
  thread_ = std::thread([this] { serve(); });
}

SocketServer::~SocketServer() {
  (void)!::write(wake_[1], "x", 1);
  // The serving thread is joined before answering_ is walked, since serve is what adds to it;
  // silent connections close only now, so their clients see end of stream only when the server
  // goes.
  if (thread_.joinable()) thread_.join();
  for (auto& t : answering_) t.join();
  for (int fd : silent_) ::close(fd);
  ::close(listen_fd_);
  ::close(wake_[0]);
  ::close(wake_[1]);
  ::unlink(path_.c_str());
}

std::vector<std::string> SocketServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool SocketServer::read_request(int fd, std::string& got) const {
  char buf[4096];
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (fds[1].revents) return false;
    ssize_t n = ::read(fd, buf, sizeof(buf));
    if (n < 0 && errno == EINTR) continue;
    // End of stream or a read error still counts as a request, holding whatever arrived.
    if (n <= 0) return true;
    got.append(buf, static_cast<std::size_t>(n));
    if (got.find('\n') != std::string::npos) return true;
  }
}

void SocketServer::serve() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::string got;
    if (!read_request(fd, got)) {
      ::close(fd);
      return;
    }
    {
      std::lock_guard lock(mutex_);
      // Recorded before the answer is computed, so a test also sees requests that never get
      // answered.
      requests_.push_back(got);
    }
    if (concurrent_)
      answering_.emplace_back([this, fd, got] { reply(fd, got); });
    else
      reply(fd, got);
  }
}

void SocketServer::reply(int fd, const std::string& request) {
  auto reply = answer_(request);
  if (!reply) {
    std::lock_guard lock(mutex_);
    silent_.push_back(fd);  // accepted, read, never answered
    return;
  }
  std::size_t off = 0;
  while (off < reply->size()) {
    // MSG_NOSIGNAL turns a client that already left into an error instead of SIGPIPE; a short send
    // continues from where it stopped.
    ssize_t n = ::send(fd, reply->data() + off, reply->size() - off, MSG_NOSIGNAL);
    if (n <= 0) break;
    off += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

std::string compositor_socket_path(const std::string& runtime_dir, const std::string& display) {
  return runtime_dir + "/kolm-" + display + ".sock";
}

}  // namespace talvio::test
