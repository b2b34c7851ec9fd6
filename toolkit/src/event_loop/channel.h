#pragma once
// Multi-producer channels into the loop thread. Each channel owns an eventfd that becomes
// readable while items wait, so the loop's epoll wakes when another thread sends.

#include <sys/eventfd.h>
#include <unistd.h>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace fenra {

template <class T>
struct ChannelCore {
  std::mutex mu;
  std::deque<T> items;
  bool receiver_alive = true;
  int senders = 0;
  int efd = -1;

  ChannelCore() : efd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~ChannelCore() {
    if (efd >= 0) close(efd);
  }
  void wake() {
    if (efd < 0) return;
    std::uint64_t one = 1;
    [[maybe_unused]] auto r = write(efd, &one, sizeof one);
  }
};

template <class T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<ChannelCore<T>> c) : core_(std::move(c)) { attach(); }
  Sender(const Sender& o) : core_(o.core_) { attach(); }
  Sender& operator=(const Sender& o) {
    if (this != &o) {
      detach();
      core_ = o.core_;
      attach();
    }
    return *this;
  }
  Sender(Sender&& o) noexcept : core_(std::move(o.core_)) {}
  Sender& operator=(Sender&& o) noexcept {
    if (this != &o) {
      detach();
      core_ = std::move(o.core_);
    }
    return *this;
  }
  ~Sender() { detach(); }

  // Wakes the receiving loop without an item, so that it looks at whatever else it watches.
  void wake() const {
    if (core_) core_->wake();
  }

  // False once the receiving end has gone.
  bool send(T item) const {
    if (!core_) return false;
    {
      std::lock_guard<std::mutex> lock(core_->mu);
      if (!core_->receiver_alive) return false;
      core_->items.push_back(std::move(item));
    }
    core_->wake();
    return true;
  }

 private:
  void attach() {
    if (!core_) return;
    std::lock_guard<std::mutex> lock(core_->mu);
    ++core_->senders;
  }
  void detach() {
    if (!core_) return;
    {
      std::lock_guard<std::mutex> lock(core_->mu);
      --core_->senders;
    }
    core_->wake();  // the receiver may be waiting to learn that every sender has gone
    core_.reset();
  }
  std::shared_ptr<ChannelCore<T>> core_;
};

template <class T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<ChannelCore<T>> c) : core_(std::move(c)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& o) noexcept {
    close_end();
    core_ = std::move(o.core_);
    return *this;
  }
  ~Receiver() { close_end(); }

  std::optional<T> try_recv() {
    if (!core_) return std::nullopt;
    std::lock_guard<std::mutex> lock(core_->mu);
    if (core_->items.empty()) return std::nullopt;
    T v = std::move(core_->items.front());
    core_->items.pop_front();
    return v;
  }
  // True when every sender has gone and nothing is left to read.
  bool closed() const {
    if (!core_) return true;
    std::lock_guard<std::mutex> lock(core_->mu);
    return core_->senders == 0 && core_->items.empty();
  }
  // Clears the wake-up counter; call before draining.
  void clear_wake() const {
    if (!core_ || core_->efd < 0) return;
    std::uint64_t n;
    [[maybe_unused]] auto r = read(core_->efd, &n, sizeof n);
  }
  int fd() const { return core_ ? core_->efd : -1; }

 private:
  void close_end() {
    if (!core_) return;
    std::lock_guard<std::mutex> lock(core_->mu);
    core_->receiver_alive = false;
    core_->items.clear();
  }
  std::shared_ptr<ChannelCore<T>> core_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto core = std::make_shared<ChannelCore<T>>();
  return {Sender<T>(core), Receiver<T>(core)};
}

}  // namespace fenra
