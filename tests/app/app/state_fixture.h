#pragma once
// A state for update and poll tests: the defaults of the record with live channels, and no
// job started.

#include <chrono>
#include <filesystem>
#include <string_view>
#include <thread>

#include "app/poll.h"
#include "app/state.h"
#include "support/temp_env.h"

namespace talvio::test {

inline State make_state() {
  State s;
  // The end of the run waits for the lanes' changes as long as a loaded machine needs (its tools
  // run at a lowered priority): the tests judge what the changes ran, not how soon.
  s.worker_end_limit = std::chrono::minutes(1);
  auto [snapshot_tx, snapshot_rx] = fenra::channel<SystemSnapshot>();
  s.snapshot_tx = std::move(snapshot_tx);
  s.snapshot_rx = std::move(snapshot_rx);
  auto [update_tx, update_rx] = fenra::channel<UpdateCount>();
  s.update_rx = std::move(update_rx);
  auto [result_tx, result_rx] = fenra::bounded_channel<WorkerResult>(WORKER_RESULT_CAPACITY);
  s.result_tx = std::move(result_tx);
  s.result_rx = std::move(result_rx);
  return s;
}

// Lets every call the handlers posted run to its end and applies what the calls reported, as
// the poll hook does, without starting a snapshot. Results are taken while the calls run, so
// a call never waits on a full result channel.
inline void settle(State& s) {
  const bool snapshot_running = s.snapshot_running;
  s.snapshot_running = true;
  // An answer taken in may send the value that waited behind its write: settled only when the
  // lanes stay idle after the last results were applied.
  do {
    while (!s.system_calls.idle()) {
      (void)poll(s);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    (void)poll(s);
  } while (!s.system_calls.idle());
  s.snapshot_running = snapshot_running;
}

// Takes what has arrived, as the poll hook does, without starting a snapshot.
inline std::vector<Msg> take_arrivals(State& s) {
  const Clock frozen{[&s] { return s.last_snapshot_start; }, [] { return std::uint32_t{0}; }};
  return poll(s, frozen);
}

// Applies results, as the poll hook does (with `clock`), until the output jobs started so far
// have reported.
inline void settle_outputs(State& s, const Clock& clock = system_clock()) {
  const bool snapshot_running = s.snapshot_running;
  s.snapshot_running = true;
  for (int i = 0; i < 20000 && s.outputs_busy; ++i) {
    (void)poll(s, clock);
    if (s.outputs_busy) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  s.snapshot_running = snapshot_running;
}

// Writes a file, making its parent folders first.
inline void write_file_with_parents(const std::filesystem::path& path, std::string_view content) {
  std::filesystem::create_directories(path.parent_path());
  write_file(path, content);
}

}  // namespace talvio::test
