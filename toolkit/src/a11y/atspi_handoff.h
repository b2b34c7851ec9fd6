#pragma once
// What the loop and the bridge thread share: the tree waiting to be published, the window's
// focus, and the stop request. The bridge thread owns everything else; the loop only fills
// these under the lock and pokes the wake-up descriptor, so it never waits on the bridge.

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "a11y/tree.h"

namespace fenra {

struct AtspiHandoff {
  std::mutex mu;
  std::optional<A11yTreeUpdate> tree;
  std::condition_variable tree_cv;  // a tree was handed over, or the bridge is to stop
  std::optional<bool> window_focus;
  bool stop = false;
  bool finished = false;
  std::condition_variable finished_cv;
  // Whether the loop builds trees: only while an assistive technology listens or asks.
  std::atomic<bool> active{false};
  int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  ~AtspiHandoff() {
    if (wake >= 0) close(wake);
  }
  void poke() const {
    std::uint64_t one = 1;
    [[maybe_unused]] auto r = write(wake, &one, sizeof one);
  }
};

}  // namespace fenra
