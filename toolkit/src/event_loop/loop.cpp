/*
 * Runs a single-threaded epoll loop whose sources are kept in a map keyed by a token. The token
 * also travels in each epoll event's data, so dispatch can find the source again. A source is a
 * readable or writable descriptor, the display connection, or a timerfd timer. add_fd,
 * add_connection, add_writable_fd and add_timer each fill a Source and pass it to add_source,
 * which registers it with epoll. dispatch prepares sources that have a prepare hook, waits once,
 * cancels prepared sources that did not fire, then runs ready callbacks in the order epoll
 * reported them. Descriptors the loop owns are closed on removal and on destruction.
 */
#include "event_loop/loop.h"

#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace fenra {

using Clock = std::chrono::steady_clock;

Result<std::unique_ptr<EventLoop>, std::string> EventLoop::create() {
  std::unique_ptr<EventLoop> l(new EventLoop());
  l->epfd_ = epoll_create1(EPOLL_CLOEXEC);
  // On failure the half-built loop is freed; its epfd_ is still -1, so the destructor closes
  // nothing.
  if (l->epfd_ < 0) return make_err(std::string(std::strerror(errno)));
  return l;
}

EventLoop::~EventLoop() {
  for (auto& [t, s] : sources_)
    if (s.owns_fd) close(s.fd);
  if (epfd_ >= 0) close(epfd_);
}

Result<SourceToken, std::string> EventLoop::add_source(Source s) {
  // Tokens count up from 1 and are used up even when registration fails. A later source therefore
  // never takes over a token that an earlier caller may still hold.
  SourceToken token = next_++;
  epoll_event ev{};
  // A Source whose events field is 0 asks for read readiness.
  ev.events = s.events ? s.events : EPOLLIN;
  ev.data.u64 = token;
  if (epoll_ctl(epfd_, EPOLL_CTL_ADD, s.fd, &ev) != 0) {
    std::string e = std::strerror(errno);
    // The source never reaches sources_, so an owned descriptor must be closed here or it would
    // leak.
    if (s.owns_fd) close(s.fd);
    return make_err(e);
  }
  sources_.emplace(token, std::move(s));
  return token;
}

Result<SourceToken, std::string> EventLoop::add_fd(int fd, Callback on_ready) {
  Source s;
  s.fd = fd;
  s.on_ready = std::move(on_ready);
  return add_source(std::move(s));
}

Result<SourceToken, std::string> EventLoop::add_connection(int fd, Callback on_ready,
                                                           Prepare prepare, Cancel cancel) {
  Source s;
  s.fd = fd;
  s.on_ready = std::move(on_ready);
  s.prepare = std::move(prepare);
  s.cancel = std::move(cancel);
  s.connection = true;
  return add_source(std::move(s));
}

Result<SourceToken, std::string> EventLoop::add_writable_fd(int fd, Callback on_ready) {
  Source s;
  s.fd = fd;
  s.owns_fd = true;
  s.events = EPOLLOUT;
  s.on_ready = std::move(on_ready);
  return add_source(std::move(s));
}

void EventLoop::arm_timer(int tfd, Clock::time_point at) {
  // The time point's count since the steady_clock epoch is used directly as an absolute
  // CLOCK_MONOTONIC value. For example, 2500000000 ns becomes tv_sec 2 and tv_nsec 500000000.
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
  if (ns <= 0) ns = 1;  // zero would disarm the timer
  itimerspec its{};
  its.it_value.tv_sec = ns / 1000000000;
  its.it_value.tv_nsec = ns % 1000000000;
  // it_interval stays zero, so the timer fires once; dispatch re-arms it from the callback's next
  // deadline.
  timerfd_settime(tfd, TFD_TIMER_ABSTIME, &its, nullptr);
}

Result<SourceToken, std::string> EventLoop::add_timer(Clock::time_point first,
                                                      TimerCallback on_fire) {
  // steady_clock is CLOCK_MONOTONIC on Linux, so absolute deadlines carry over.
  int tfd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (tfd < 0) return make_err(std::string(std::strerror(errno)));
  arm_timer(tfd, first);
  Source s;
  s.fd = tfd;
  s.owns_fd = true;
  s.on_timer = std::move(on_fire);
  return add_source(std::move(s));
}

void EventLoop::remove(SourceToken token) {
  auto it = sources_.find(token);
  if (it == sources_.end()) return;
  // The descriptor is taken out of epoll before it is closed, because closing first would leave
  // nothing valid to delete.
  epoll_ctl(epfd_, EPOLL_CTL_DEL, it->second.fd, nullptr);
  if (it->second.owns_fd) close(it->second.fd);
  sources_.erase(it);
}

SourceResult EventLoop::dispatch(std::optional<std::chrono::nanoseconds> timeout) {
  std::vector<SourceToken> prepared;
  for (auto& [token, s] : sources_) {
    if (!s.prepare) continue;
    auto r = s.prepare();
    if (!r) {
      // If a prepare fails, the sources prepared so far are cancelled, prepare is not called for
      // later sources, and nothing is waited on.
      for (auto t : prepared) sources_.at(t).cancel();
      return r;
    }
    prepared.push_back(token);
  }

  std::optional<Clock::time_point> until;
  // The deadline is fixed once, so a wait retried after EINTR only waits for the time that is
  // left.
  if (timeout) until = Clock::now() + *timeout;
  epoll_event events[32];
  int n;
  for (;;) {
    int ms = -1;
    if (until) {
      auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(*until - Clock::now());
      // Round up so that a deadline is never woken for early.
      ms = left.count() <= 0 ? 0 : static_cast<int>((left.count() + 999999) / 1000000);
    }
    n = epoll_wait(epfd_, events, 32, ms);
    // Only EINTR is retried; any other error leaves the loop with n < 0.
    if (n >= 0 || errno != EINTR) break;
  }
  if (n < 0) {
    int e = errno;
    // A failed wait still cancels every prepared source, so no read intent is left open.
    for (auto t : prepared) sources_.at(t).cancel();
    return make_err(DispatchError{e, std::strerror(e)});
  }

  // Tokens are collected before any callback runs, because callbacks may add or remove sources.
  std::vector<SourceToken> ready;
  for (int i = 0; i < n; ++i) {
    // epoll_event is packed: its data member is not aligned, so it is copied by value and
    // never bound to a reference.
    const SourceToken token = events[i].data.u64;
    ready.push_back(token);
  }
  // A prepared source that became ready is not cancelled; its on_ready is left to complete the
  // prepared read.
  for (auto t : prepared) {
    bool is_ready = false;
    for (auto r : ready) is_ready |= (r == t);
    if (!is_ready) {
      auto it = sources_.find(t);
      if (it != sources_.end() && it->second.cancel) it->second.cancel();
    }
  }
  for (auto token : ready) {
    auto it = sources_.find(token);
    if (it == sources_.end()) continue;  // removed by an earlier callback
    Source& s = it->second;
    if (s.on_timer) {
      std::uint64_t expirations;
      // Reading the expiration count clears the timerfd's readiness; otherwise level-triggered
      // epoll would keep reporting it.
      [[maybe_unused]] auto rd = read(s.fd, &expirations, sizeof expirations);
      // The fd is copied because the callback may remove the source, which would leave s dangling.
      int fd = s.fd;
      auto next = s.on_timer();
      // The timer is re-armed or removed only if its own callback has not already removed it.
      if (sources_.count(token)) {
        if (next)
          arm_timer(fd, *next);
        else
          remove(token);
      }
      continue;
    }
    // The flag is copied first, since on_ready may remove its own source.
    const bool connection = s.connection;
    auto r = s.on_ready();
    if (!r) {
      // The first failure ends this dispatch, and the remaining ready sources are not run.
      // Connection errors pass through unchanged; any other source's error is marked
      // from_callback.
      if (connection) return r;
      DispatchError e = r.error();
      e.from_callback = true;
      return make_err(std::move(e));
    }
  }
  return Unit{};
}

}  // namespace fenra
