#pragma once
// What the transfer tests play a peer with: its pipe, and a loop turned until an effect shows.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "event_loop/loop.h"

namespace fenra::test {

// A peer's transfer pipe: the test keeps one end and hands the other over for good. Whatever
// end it still holds is closed with it.
struct Pipe {
  int r = -1, w = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    r = fds[0];
    w = fds[1];
  }
  ~Pipe() {
    if (r >= 0) ::close(r);
    if (w >= 0) ::close(w);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  // The reading end, handed over for good.
  int give_reader() { return std::exchange(r, -1); }
  // The writing end, handed over for good.
  int give_writer() { return std::exchange(w, -1); }

  void put(const std::string& bytes) {
    EXPECT_EQ(::write(w, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void close_writer() { ::close(give_writer()); }
  // Written full, as a peer that asks and never reads leaves it.
  void fill() {
    ::fcntl(w, F_SETFL, ::fcntl(w, F_GETFL) | O_NONBLOCK);
    const std::string block(65536, 'f');
    while (::write(w, block.data(), block.size()) > 0) {
    }
  }

  // Whether the reading end has been closed, seen from the writer without waiting.
  bool reader_gone() const {
    pollfd p{w, POLLOUT, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLERR);
  }
  // Whether every writing end has been closed, seen from the reader without reading.
  bool writer_gone() const {
    pollfd p{r, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP);
  }
  // Everything the pipe gives until its writer closes it, as a careful peer reads it.
  std::string read_all() {
    std::string out;
    char buf[65536];
    for (;;) {
      const ssize_t n = ::read(r, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }
};

inline std::unique_ptr<EventLoop> make_loop() {
  auto loop = EventLoop::create();
  EXPECT_TRUE(loop);
  return loop ? std::move(loop.value()) : nullptr;
}

// Turns the loop until `done` says so or `limit` passes; false on timeout.
template <typename Done>
bool turn_until(EventLoop& loop, Done done,
                std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    EXPECT_TRUE(loop.dispatch(std::chrono::milliseconds(50)));
  }
  return true;
}

}  // namespace fenra::test
