#pragma once
// Multi-producer, single-consumer channels between worker threads and the user-interface
// thread. Unbounded channels never make a sender wait; a bounded channel makes a sender wait
// while it is full. A send fails once the receiving end is gone.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace talvio {

namespace channel_detail {

template <class T>
struct Core {
  explicit Core(std::optional<std::size_t> cap) : capacity(cap) {}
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
    if (waker) waker();
    return true;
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
    std::lock_guard lock(core_->mutex);
    if (--core_->senders == 0) core_->not_empty.notify_all();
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
      close();
      core_ = std::move(other.core_);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { close(); }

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

  explicit operator bool() const { return static_cast<bool>(core_); }

 private:
  std::optional<T> pop_locked() {
    if (core_->queue.empty()) return std::nullopt;
    std::optional<T> value(std::move(core_->queue.front()));
    core_->queue.pop_front();
    core_->not_full.notify_one();
    return value;
  }
  void close() {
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

template <class T>
std::pair<Sender<T>, Receiver<T>> channel() {
  auto core = std::make_shared<channel_detail::Core<T>>(std::nullopt);
  return {Sender<T>(core), Receiver<T>(core)};
}

template <class T>
std::pair<Sender<T>, Receiver<T>> bounded_channel(std::size_t capacity) {
  auto core = std::make_shared<channel_detail::Core<T>>(capacity);
  return {Sender<T>(core), Receiver<T>(core)};
}

}  // namespace talvio
