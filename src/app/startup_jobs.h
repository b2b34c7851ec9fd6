#pragma once
// Start-up work that the window's first frame does not need: the first snapshot sweep, the
// update check, a start page's entry work. Start-up queues it here and the toolkit releases it
// once the first frame is on screen, so that no child process or bus call competes with
// drawing that frame. What each job does is unchanged; only when it starts.

#include <cstddef>
#include <functional>
#include <vector>

namespace talvio {

class State;

class StartupJobs {
 public:
  using Job = std::function<void(State&)>;

  // Queues the job; once released, runs it at once.
  void add(State& state, Job job);
  // Runs the queued jobs in order, once; later calls do nothing.
  void release(State& state);

  bool released() const { return released_; }
  std::size_t pending() const { return jobs_.size(); }

 private:
  std::vector<Job> jobs_;
  bool released_ = false;
};

}  // namespace talvio
