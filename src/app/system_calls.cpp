#include "app/system_calls.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "app/jobs.h"

namespace talvio {

struct SystemCalls::Core {
  struct Queued {
    std::string key;  // empty: never replaced
    std::function<void()> call;
  };
  std::mutex mutex;
  std::condition_variable idle;
  std::array<std::deque<Queued>, LANE_COUNT> queues;
  std::array<bool, LANE_COUNT> running{};
  std::function<void()> wake;
  bool closed = false;
};

namespace {

// Runs the lane's calls until its queue is empty; the thread then ends. The core is shared, so
// a lane outlives the state that posted to it until its last call is done.
template <class Core>
void drain(const std::shared_ptr<Core>& core, std::size_t lane) {
  for (;;) {
    std::function<void()> call;
    std::function<void()> wake;
    {
      std::lock_guard lock(core->mutex);
      auto& queue = core->queues[lane];
      if (queue.empty()) {
        core->running[lane] = false;
        core->idle.notify_all();
        return;
      }
      call = std::move(queue.front().call);
      queue.pop_front();
    }
    call();
    {
      std::lock_guard lock(core->mutex);
      wake = core->wake;
    }
    if (wake) wake();
  }
}

}  // namespace

SystemCalls::SystemCalls() : core_(std::make_shared<Core>()) {}

void SystemCalls::post(ListedLane lane, std::function<void()> call) const {
  post_latest(lane, std::string(), std::move(call));
}

void SystemCalls::post_latest(ListedLane lane, std::string key, std::function<void()> call) const {
  const auto index = lane.queue();
  {
    std::lock_guard lock(core_->mutex);
    if (core_->closed) return;
    auto& queue = core_->queues[index];
    if (!key.empty()) std::erase_if(queue, [&](const Core::Queued& q) { return q.key == key; });
    queue.push_back(Core::Queued{std::move(key), std::move(call)});
    if (core_->running[index]) return;
    core_->running[index] = true;
  }
  spawn_worker([core = core_, index] { drain(core, index); });
}

void SystemCalls::set_waker(std::function<void()> wake) const {
  std::lock_guard lock(core_->mutex);
  core_->wake = std::move(wake);
}

void SystemCalls::close() const {
  std::array<std::deque<Core::Queued>, LANE_COUNT> dropped;
  {
    std::lock_guard lock(core_->mutex);
    core_->closed = true;
    dropped.swap(core_->queues);
  }
  // Destroyed outside the lock: what a call holds (a channel's sender) may wake the loop.
}

bool SystemCalls::idle() const {
  std::lock_guard lock(core_->mutex);
  for (bool r : core_->running)
    if (r) return false;
  return true;
}

void SystemCalls::wait_idle() const {
  std::unique_lock lock(core_->mutex);
  core_->idle.wait(lock, [&] {
    for (bool r : core_->running)
      if (r) return false;
    return true;
  });
}

}  // namespace talvio
