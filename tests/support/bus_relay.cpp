#include "support/bus_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace talvio::test {

namespace {

bool fill_address(sockaddr_un& addr, const std::string& path) {
  addr = {};
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof(addr.sun_path)) return false;
  std::memcpy(addr.sun_path, path.data(), path.size());
  return true;
}

// The socket path of a "unix:path=PATH[,key=value...]" address; empty for any other kind.
std::string socket_path(const std::string& address) {
  const std::string prefix = "unix:path=";
  if (address.rfind(prefix, 0) != 0) return {};
  return address.substr(prefix.size(), address.find(',') - prefix.size());
}

// A connection to the real bus that never waits: a bus whose queue of connections is full
// refuses it at once, and the relay then drops its client.
int connect_to(const std::string& path) {
  sockaddr_un addr;
  if (!fill_address(addr, path)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool would_wait(ssize_t n) {
  return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

BusRelay::BusRelay(const std::string& bus_address, Behaviour behaviour)
    : dir_("talvio-relay"),
      path_((dir_.path() / "bus").string()),
      bus_path_(socket_path(bus_address)),
      behaviour_(std::move(behaviour)) {
  sockaddr_un addr;
  if (bus_path_.empty()) throw std::runtime_error("the relay needs a unix:path= bus address");
  if (!fill_address(addr, path_)) throw std::runtime_error("socket path too long: " + path_);
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      ::listen(listen_fd_, 64) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
    close_fd(listen_fd_);
    close_fd(wake_[0]);
    close_fd(wake_[1]);
    throw std::runtime_error("cannot listen on " + path_);
  }
  thread_ = std::thread([this] { serve(); });
}

BusRelay::~BusRelay() {
  (void)!::write(wake_[1], "x", 1);
  thread_.join();
  for (auto& link : links_) {
    close_fd(link->client);
    close_fd(link->bus);
  }
  close_fd(listen_fd_);
  close_fd(wake_[0]);
  close_fd(wake_[1]);
}

std::string BusRelay::address() const {
  return "unix:path=" + path_;
}

std::size_t BusRelay::accepted() const {
  std::lock_guard lock(mutex_);
  return accepted_;
}

std::size_t BusRelay::held(std::size_t least, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  held_changed_.wait_for(lock, limit, [&] { return held_ >= least; });
  return held_;
}

void BusRelay::note_held() {
  std::lock_guard lock(mutex_);
  ++held_;
  held_changed_.notify_all();
}

void BusRelay::serve() {
  for (;;) {
    std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listen_fd_, POLLIN, 0}};
    for (const auto& link : links_) {
      // Each side is read only once what was read from it has gone on: no buffer grows. A held
      // client is read all along, its bytes dropped.
      short client = 0;
      short bus = 0;
      if (!link->ending && (link->held || link->up.empty())) client |= POLLIN;
      if (!link->down.empty()) client |= POLLOUT;
      if (!link->ending && link->down.empty()) bus |= POLLIN;
      if (!link->up.empty()) bus |= POLLOUT;
      fds.push_back({link->client, client, 0});
      fds.push_back({link->bus, bus, 0});  // poll skips the -1 of a link without a bus
    }
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents != 0) return;
    for (std::size_t i = 0; i < links_.size(); ++i) {
      Link& link = *links_[i];
      if (step(link, fds[2 + 2 * i].revents, fds[3 + 2 * i].revents)) continue;
      close_fd(link.client);
      close_fd(link.bus);
    }
    std::erase_if(links_, [](const auto& link) { return link->client < 0; });
    if (fds[1].revents != 0) accept_one();
  }
}

void BusRelay::accept_one() {
  const int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (client < 0) return;
  auto link = std::make_unique<Link>();
  link->client = client;
  std::size_t count = 0;
  {
    std::lock_guard lock(mutex_);
    count = ++accepted_;
  }
  if (count > behaviour_.let_in) {
    link->held = true;
    note_held();
  } else {
    link->bus = connect_to(bus_path_);
    if (link->bus < 0) {
      close_fd(link->client);
      return;
    }
  }
  links_.push_back(std::move(link));
}

void BusRelay::read_client(Link& link) {
  Buffer& up = link.up;
  const ssize_t n = ::read(link.client, up.bytes.data(), up.bytes.size());
  if (would_wait(n)) return;
  if (n <= 0) {
    link.ending = true;
    return;
  }
  up.end = static_cast<std::size_t>(n);
  const std::string& text = behaviour_.hold_from;
  if (!link.held && !text.empty()) {
    std::string seen = link.tail + std::string(up.bytes.data(), up.end);
    if (seen.find(text) != std::string::npos) {
      link.held = true;
      note_held();
    } else {
      link.tail = seen.substr(seen.size() - std::min(seen.size(), text.size() - 1));
    }
  }
  if (link.held) up.begin = up.end = 0;
}

bool BusRelay::step(Link& link, short client_ready, short bus_ready) {
  // Writes what waits for a side; false when that side has gone.
  const auto send = [](Buffer& buffer, int fd) {
    const ssize_t n =
        ::send(fd, buffer.bytes.data() + buffer.begin, buffer.end - buffer.begin, MSG_NOSIGNAL);
    if (would_wait(n)) return true;
    if (n <= 0) return false;
    buffer.begin += static_cast<std::size_t>(n);
    if (buffer.empty()) buffer.begin = buffer.end = 0;
    return true;
  };
  if ((client_ready & POLLOUT) && !send(link.down, link.client)) return false;
  if ((bus_ready & POLLOUT) && !send(link.up, link.bus)) return false;
  constexpr short kReadable = POLLIN | POLLHUP | POLLERR;
  if ((client_ready & kReadable) && !link.ending && (link.held || link.up.empty()))
    read_client(link);
  if ((bus_ready & kReadable) && !link.ending && link.down.empty()) {
    const ssize_t n = ::read(link.bus, link.down.bytes.data(), link.down.bytes.size());
    if (n > 0) link.down.end = static_cast<std::size_t>(n);
    if (!would_wait(n) && n <= 0) link.ending = true;
  }
  return !(link.ending && link.up.empty() && link.down.empty());
}

}  // namespace talvio::test
