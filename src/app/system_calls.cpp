#include "app/system_calls.h"

#include <array>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "app/jobs.h"
#include "app/lane_queue.h"
#include "system/command.h"

namespace talvio {

struct SystemCalls::Core {
  std::mutex mutex;
  std::condition_variable idle;
  std::array<LaneQueue, LANE_COUNT> queues;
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
    std::optional<LaneQueue::Next> next;
    std::function<void()> wake;
    {
      std::lock_guard lock(core->mutex);
      next = core->queues[lane].take();
      if (!next) {
        core->running[lane] = false;
        core->idle.notify_all();
        return;
      }
    }
    if (next->change) {
      // Its tools are the user's change: the end of the run lets them finish.
      ChangeRun change;
      next->call();
    } else {
      next->call();
    }
    {
      std::lock_guard lock(core->mutex);
      wake = core->wake;
    }
    if (wake) wake();
  }
}

// Queues with `add` under the lock and starts the lane's thread unless it runs. What `add`
// gives back (a read it replaced) is released after the lock.
template <class Core, class Add>
void queue_call(const std::shared_ptr<Core>& core, std::size_t lane, Add&& add) {
  LaneQueue::Call released;
  {
    std::lock_guard lock(core->mutex);
    if (core->closed) return;
    released = add(core->queues[lane]);
    if (core->running[lane]) return;
    core->running[lane] = true;
  }
  // The lane's reads stop at the close; each change it runs marks its own tools (drain).
  spawn_worker(AtClose::Stop, [core, lane] { drain(core, lane); });
}

}  // namespace

SystemCalls::SystemCalls() : core_(std::make_shared<Core>()) {}

void SystemCalls::post_change(ListedLane lane, std::function<void()> call) const {
  queue_call(core_, lane.queue(), [&](LaneQueue& queue) {
    queue.add_change(std::move(call));
    return LaneQueue::Call{};
  });
}

void SystemCalls::post_read(ListedLane lane, std::string key, std::function<void()> call) const {
  queue_call(core_, lane.queue(),
             [&](LaneQueue& queue) { return queue.add_read(std::move(key), std::move(call)); });
}

void SystemCalls::set_waker(std::function<void()> wake) const {
  std::lock_guard lock(core_->mutex);
  core_->wake = std::move(wake);
}

void SystemCalls::close() const {
  std::vector<LaneQueue::Call> dropped;
  {
    std::lock_guard lock(core_->mutex);
    core_->closed = true;
    for (auto& queue : core_->queues)
      for (auto& read : queue.take_reads()) dropped.push_back(std::move(read));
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
