/*
 * Holds a lane's waiting calls in two deques, changes and keyed reads; take empties every change
 * before it gives any read, and take_reads removes only the reads.
 */
#include "app/lane_queue.h"

#include <algorithm>

namespace talvio {

void LaneQueue::add_change(Call call) {
  changes_.push_back(std::move(call));
}

LaneQueue::Call LaneQueue::add_read(std::string key, Call call) {
  auto same =
      std::find_if(reads_.begin(), reads_.end(), [&](const Read& r) { return r.key == key; });
  if (same == reads_.end()) {
    reads_.push_back(Read{std::move(key), std::move(call)});
    return {};
  }
  // The newer read finds at least what the older one would have found.
  std::swap(same->call, call);
  return call;
}

std::optional<LaneQueue::Next> LaneQueue::take() {
  if (!changes_.empty()) {
    Call call = std::move(changes_.front());
    changes_.pop_front();
    return Next{std::move(call), true};
  }
  if (!reads_.empty()) {
    Call call = std::move(reads_.front().call);
    reads_.pop_front();
    return Next{std::move(call), false};
  }
  return std::nullopt;
}

std::vector<LaneQueue::Call> LaneQueue::take_reads() {
  std::vector<Call> taken;
  taken.reserve(reads_.size());
  for (Read& r : reads_) taken.push_back(std::move(r.call));
  reads_.clear();
  return taken;
}

}  // namespace talvio
