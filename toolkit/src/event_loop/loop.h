#pragma once
// The one event loop of the process: epoll over file descriptors, timerfd timers and channel
// eventfds. Sources are callbacks keyed by a token; a source can be removed from its own
// callback.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "fenra/result.h"

namespace fenra {

// Why a dispatch failed: the OS error number (0 when none; for a callback's failure the
// operating-system error among its causes) and a text. `from_callback` tells a failure that a
// source's callback returned apart from the connection's and the wait's own I/O errors.
struct DispatchError {
  int os_errno = 0;
  std::string text;
  bool from_callback = false;
};

using SourceResult = Result<Unit, DispatchError>;
using SourceToken = std::uint64_t;

class EventLoop {
 public:
  using Callback = std::function<SourceResult()>;
  // Prepare runs before each wait; cancel runs after the wait for a prepared source that did not
  // become ready (the Wayland connection's read intent needs both).
  using Prepare = std::function<SourceResult()>;
  using Cancel = std::function<void()>;
  // A timer callback returns its next deadline, or none to stop.
  using TimerCallback = std::function<std::optional<std::chrono::steady_clock::time_point>()>;

  static Result<std::unique_ptr<EventLoop>, std::string> create();
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // Level-triggered read readiness on fd (not owned). A failure the callback returns reaches
  // the caller of dispatch marked as the callback's.
  Result<SourceToken, std::string> add_fd(int fd, Callback on_ready);
  // The display connection: its read is prepared before each wait and cancelled when the
  // connection did not become ready; its failures are the connection's own I/O errors.
  Result<SourceToken, std::string> add_connection(int fd, Callback on_ready, Prepare prepare,
                                                  Cancel cancel);
  // Level-triggered write readiness on fd, which the loop owns from now on (closed on removal,
  // also when adding fails).
  Result<SourceToken, std::string> add_writable_fd(int fd, Callback on_ready);
  Result<SourceToken, std::string> add_timer(std::chrono::steady_clock::time_point first,
                                             TimerCallback on_fire);
  void remove(SourceToken token);

  // Waits once (timeout none = without limit; an interrupted wait is retried with the time
  // left) and runs the callbacks of the ready sources.
  SourceResult dispatch(std::optional<std::chrono::nanoseconds> timeout);

  std::size_t source_count() const { return sources_.size(); }

 private:
  EventLoop() = default;
  struct Source {
    int fd = -1;
    bool owns_fd = false;
    std::uint32_t events = 0;  // epoll events; 0 = readable
    Callback on_ready;
    Prepare prepare;
    Cancel cancel;
    TimerCallback on_timer;
    bool connection = false;
  };
  Result<SourceToken, std::string> add_source(Source s);
  void arm_timer(int tfd, std::chrono::steady_clock::time_point at);

  int epfd_ = -1;
  SourceToken next_ = 1;
  std::map<SourceToken, Source> sources_;
};

}  // namespace fenra
