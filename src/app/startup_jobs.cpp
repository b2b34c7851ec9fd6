/*
 * Queues jobs until release, after which each added job runs immediately.
 */
#include "app/startup_jobs.h"

#include <utility>

namespace talvio {

void StartupJobs::add(State& state, Job job) {
  if (released_) {
    job(state);
    return;
  }
  jobs_.push_back(std::move(job));
}

void StartupJobs::release(State& state) {
  if (released_) return;
  released_ = true;
  // Because released_ is already set, a job added during this loop runs at once.
  std::vector<Job> jobs;
  jobs.swap(jobs_);
  for (auto& job : jobs) job(state);
}

}  // namespace talvio
