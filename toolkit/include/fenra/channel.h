#pragma once
// Multi-producer, single-consumer channels between threads. Unbounded channels never make a
// sender wait; a bounded channel makes a sender wait while it is full. A send fails once the
// receiving end is gone. A receiver that is drained only when its thread wakes learns of a send
// either through a waker it sets, or, for a channel the event loop watches (loop_channel), through
// an eventfd that becomes readable while items wait, so the loop's epoll wakes. Only those
// channels hold a descriptor.

#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace fenra {

namespace channel_detail {

template <class T>
struct Core {
  Core(std::optional<std::size_t> cap, bool with_eventfd)
      : capacity(cap), efd(with_eventfd ? eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1) {}
  ~Core() {
    if (efd >= 0) ::close(efd);
  }
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  // Makes the eventfd readable, if the channel has one.
  void signal_fd() const {
    if (efd < 0) return;
    std::uint64_t one = 1;
    [[maybe_unused]] auto r = ::write(efd, &one, sizeof one);
  }

  std::mutex mutex;
  std::condition_variable not_full;   // senders wait here on a full bounded channel
  std::condition_variable not_empty;  // a blocking receive waits here
  std::condition_variable gone;       // a sender pausing waits here for the receiver's end
  std::deque<T> queue;
  std::optional<std::size_t> capacity;
  std::size_t senders = 0;
  std::size_t waiting_senders = 0;
  bool receiver_alive = true;
  std::function<void()> waker;  // told after each send, outside the lock
  int efd = -1;                 // the loop's wake-up counter; -1 for a channel no loop watches
};

}  // namespace channel_detail

template <class T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<channel_detail::Core<T>> core) : core_(std::move(core)) {
    attach();
  }
  Sender(const Sender& other) : core_(other.core_) { attach(); }
  Sender(Sender&& other) noexcept : core_(std::move(other.core_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(core_, other.core_);
    return *this;
  }
  ~Sender() { detach(); }

  // Puts the value into the channel, waiting while a bounded channel is full. False when the
  // receiving end is gone (the value is dropped).
  bool send(T value) const {
    if (!core_) return false;
    std::unique_lock lock(core_->mutex);
    if (core_->capacity) {
      ++core_->waiting_senders;
      core_->not_full.wait(
          lock, [&] { return !core_->receiver_alive || core_->queue.size() < *core_->capacity; });
      --core_->waiting_senders;
    }
    if (!core_->receiver_alive) return false;
    core_->queue.push_back(std::move(value));
    core_->not_empty.notify_one();
    std::function<void()> waker = core_->waker;
    lock.unlock();
    core_->signal_fd();
    if (waker) waker();
    return true;
  }

  // Wakes the loop that watches this channel without an item, so that it looks at whatever
  // else it watches.
  void wake() const {
    if (core_) core_->signal_fd();
  }

  // Waits until `until`, or less once the receiving end is gone. False when it is gone: what
  // the caller would send next has nobody to take it.
  bool pause_until(std::chrono::steady_clock::time_point until) const {
    if (!core_) return false;
    std::unique_lock lock(core_->mutex);
    core_->gone.wait_until(lock, until, [&] { return !core_->receiver_alive; });
    return core_->receiver_alive;
  }

  explicit operator bool() const { return static_cast<bool>(core_); }

 private:
  void attach() {
    if (!core_) return;
    std::lock_guard lock(core_->mutex);
    ++core_->senders;
  }
  void detach() {
    if (!core_) return;
    {
      std::lock_guard lock(core_->mutex);
      if (--core_->senders == 0) core_->not_empty.notify_all();
    }
    core_->signal_fd();  // the loop may be waiting to learn that every sender has gone
    core_.reset();
  }
  std::shared_ptr<channel_detail::Core<T>> core_;
};

template <class T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<channel_detail::Core<T>> core) : core_(std::move(core)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      close_end();
      core_ = std::move(other.core_);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { close_end(); }

  // The oldest pending value, or nothing when none is pending. Frees a place for a waiting
  // sender of a bounded channel.
  std::optional<T> try_recv() {
    if (!core_) return std::nullopt;
    std::lock_guard lock(core_->mutex);
    return pop_locked();
  }

  // Waits for a value; nothing once the channel is empty and every sender is gone.
  std::optional<T> recv() {
    if (!core_) return std::nullopt;
    std::unique_lock lock(core_->mutex);
    core_->not_empty.wait(lock, [&] { return !core_->queue.empty() || core_->senders == 0; });
    return pop_locked();
  }

  // Every sender is gone and nothing is pending.
  bool closed() const {
    if (!core_) return true;
    std::lock_guard lock(core_->mutex);
    return core_->senders == 0 && core_->queue.empty();
  }

  std::size_t pending() const {
    if (!core_) return 0;
    std::lock_guard lock(core_->mutex);
    return core_->queue.size();
  }

  // Senders currently inside send() on a bounded channel (waiting or about to put).
  std::size_t waiting_senders() const {
    if (!core_) return 0;
    std::lock_guard lock(core_->mutex);
    return core_->waiting_senders;
  }

  // Called after every later send, on the sender's thread: lets a loop that drains this
  // receiver only when it wakes learn that a value is waiting.
  void set_waker(std::function<void()> waker) {
    if (!core_) return;
    std::lock_guard lock(core_->mutex);
    core_->waker = std::move(waker);
  }

  // The eventfd the loop waits on (a loop channel's), or -1.
  int fd() const { return core_ ? core_->efd : -1; }

  // Clears the eventfd's wake-up counter; call before draining.
  void clear_wake() const {
    if (!core_ || core_->efd < 0) return;
    std::uint64_t n;
    [[maybe_unused]] auto r = ::read(core_->efd, &n, sizeof n);
  }

  explicit operator bool() const { return static_cast<bool>(core_); }

 private:
  std::optional<T> pop_locked() {
    if (core_->queue.empty()) return std::nullopt;
    std::optional<T> value(std::move(core_->queue.front()));
    core_->queue.pop_front();
    // Only a bounded channel has senders waiting for room.
    if (core_->capacity) core_->not_full.notify_one();
    return value;
  }
  void close_end() {
    if (!core_) return;
    {
      std::lock_guard lock(core_->mutex);
      core_->receiver_alive = false;
      core_->queue.clear();
    }
    core_->not_full.notify_all();
    core_->gone.notify_all();
    core_.reset();
  }
  std::shared_ptr<channel_detail::Core<T>> core_;
};

// A channel whose senders never wait.
template <class T>
std::pair<Sender<T>, Receiver<T>> channel() {
  auto core = std::make_shared<channel_detail::Core<T>>(std::nullopt, false);
  return {Sender<T>(core), Receiver<T>(core)};
}

// A channel that holds at most `capacity` values; a sender waits while it is full.
template <class T>
std::pair<Sender<T>, Receiver<T>> bounded_channel(std::size_t capacity) {
  auto core = std::make_shared<channel_detail::Core<T>>(capacity, false);
  return {Sender<T>(core), Receiver<T>(core)};
}

// A channel into the event loop's thread: unbounded, with an eventfd (Receiver::fd) that the
// loop's epoll waits on.
template <class T>
std::pair<Sender<T>, Receiver<T>> loop_channel() {
  auto core = std::make_shared<channel_detail::Core<T>>(std::nullopt, true);
  return {Sender<T>(core), Receiver<T>(core)};
}

}  // namespace fenra
