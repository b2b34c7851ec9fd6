/*
 * Keeps every worker thread in one process-wide census and launches the app's jobs through it.
 * spawn_worker registers a worker under the census lock, and the thread marks itself done once its
 * body and captures are gone. Each later spawn or wait joins the ended workers outside the lock.
 * The launchers set the state's busy or scanning flag before spawning and copy the result sender,
 * the read stamp taken now and the job limits into the job.
 */
#include "app/jobs.h"

#include <algorithm>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "app/job_bodies.h"
#include "app/state.h"
#include "system/command.h"
#include "system/launch_thread.h"

namespace talvio {

namespace {

// Every worker not joined yet. Never destroyed: a worker that outlives the wait at the end of
// the run still finds it while the process exits.
struct Census {
  // One launched thread. Its own thread sets done under the census mutex, and only then may it be
  // joined.
  struct Worker {
    std::thread thread;
    bool done = false;
  };
  std::mutex mutex;
  std::condition_variable changed;
  // A list, so the Worker address each thread holds stays valid while other entries are added and
  // erased.
  std::list<Worker> workers;

  static Census& get() {
    // The function-local static is initialized once even when threads race to it. Being a pointer
    // that is never deleted, it runs no destructor at exit.
    static Census* census = new Census;
    return *census;
  }

  // Under the lock: takes out the workers that have ended, for joining outside it.
  std::vector<std::thread> take_done() {
    std::vector<std::thread> done;
    for (auto it = workers.begin(); it != workers.end();) {
      if (it->done) {
        done.push_back(std::move(it->thread));
        it = workers.erase(it);
      } else {
        ++it;
      }
    }
    return done;
  }
};

// Joining happens after the census lock is released, so other spawns and waits are not held up.
// Any thread that is not joinable is skipped.
void join_all(std::vector<std::thread>& threads) {
  for (auto& t : threads)
    if (t.joinable()) t.join();
}

// Finish runs the body inside a ChangeRun that lives exactly as long as the body; Stop runs the
// body bare.
void run_body(AtClose at_close, const std::function<void()>& body) {
  if (at_close == AtClose::Finish) {
    // Its tools make the user's change: the close lets them start and end.
    ChangeRun change;
    body();
  } else {
    body();
  }
}

}  // namespace

void spawn_worker(AtClose at_close, std::function<void()> body) {
  auto& census = Census::get();
  // Ended workers are collected on every spawn, so the census does not grow with finished threads
  // over a long run.
  std::vector<std::thread> ended;
  {
    std::lock_guard lock(census.mutex);
    ended = census.take_done();
    // The entry exists before its thread does, so the thread can capture its address.
    census.workers.emplace_back();
    auto* worker = &census.workers.back();
    // The worker marks itself done under the lock, which is held here until its thread is
    // stored: it can never be joined before that.
    worker->thread = launch_thread([worker, at_close, body = std::move(body)]() mutable {
      run_body(at_close, body);
      body = nullptr;  // what the body holds goes before the worker counts as ended
      auto& c = Census::get();
      std::lock_guard done_lock(c.mutex);
      // Done is set and announced under the same lock the waiter's predicate takes, so no wake-up
      // is lost between the check and the wait.
      worker->done = true;
      c.changed.notify_all();
    });
  }
  join_all(ended);
}

// True when every worker is done within the limit. Either way the ended ones are joined, and any
// still running stay in the census.
bool wait_for_workers(std::chrono::milliseconds limit) {
  auto& census = Census::get();
  std::vector<std::thread> ended;
  bool all = false;
  {
    std::unique_lock lock(census.mutex);
    // The predicate is checked before any waiting, so with no workers, or all done, it returns
    // true at once.
    all = census.changed.wait_for(lock, limit, [&] {
      for (const auto& w : census.workers)
        if (!w.done) return false;
      return true;
    });
    ended = census.take_done();
  }
  join_all(ended);
  return all;
}

void spawn_snapshot_worker(SnapshotSender sender) {
  spawn_worker(AtClose::Stop,
               [sender = std::move(sender)]() mutable { job_bodies::snapshot(std::move(sender)); });
}

void spawn_update_check(UpdateSender sender) {
  spawn_worker(AtClose::Stop, [sender = std::move(sender)]() mutable {
    job_bodies::update_check(std::move(sender));
  });
}

// The flag stops a second scan while one runs. Networks not marked active are dropped before the
// scan, so only the active ones show until its answer comes in.
void spawn_wifi_scan(State& state) {
  if (state.wifi_scanning) return;
  state.wifi_scanning = true;
  std::erase_if(state.networks, [](const WifiNetwork& n) { return !n.active; });
  spawn_worker(AtClose::Stop,
               [tx = state.result_tx]() mutable { job_bodies::wifi_scan(std::move(tx)); });
}

// The same as the Wi-Fi scan: only paired devices stay listed until the scan reports.
void spawn_bt_scan(State& state) {
  if (state.bt_scanning) return;
  state.bt_scanning = true;
  std::erase_if(state.bt_devices, [](const BtDevice& d) { return !d.paired; });
  spawn_worker(AtClose::Stop,
               [tx = state.result_tx]() mutable { job_bodies::bt_scan(std::move(tx)); });
}

// Takes the sender and stamp from the caller instead of the state and sets no flag, so nothing
// here stops two refreshes from running at once.
void spawn_audio_refresh(const ResultSender& sender, ReadStamp read_from) {
  spawn_worker(AtClose::Stop, [tx = sender, read_from]() mutable {
    job_bodies::audio_poll(std::move(tx), read_from);
  });
}

// Only a refresh is skipped while outputs are busy. Each change launcher below sets the flag
// without checking it, so a change can start while another job on the outputs runs.
void spawn_outputs_refresh(State& state) {
  if (state.outputs_busy) return;
  state.outputs_busy = true;
  spawn_worker(AtClose::Stop, [tx = state.result_tx, from = state.setting_writes.read_starts(),
                               limits = state.output_job_limits]() mutable {
    job_bodies::outputs_refresh(std::move(tx), from, limits);
  });
}

void spawn_output_scale_job(State& state, std::string connector, double scale,
                            std::optional<WriteTicket> settles) {
  // The change runs under Finish, inside a ChangeRun, and settles ties the job's answer to the
  // scale's setting write.
  state.outputs_busy = true;
  spawn_worker(AtClose::Finish, [tx = state.result_tx, from = state.setting_writes.read_starts(),
                                 limits = state.output_job_limits, c = std::move(connector), scale,
                                 settles = std::move(settles)]() mutable {
    job_bodies::output_change(std::move(tx), {OutputChange::Scale{std::move(c), scale}}, from,
                              std::move(settles), limits);
  });
}

// Mode changes pass no ticket: they are not settled as setting writes.
void spawn_output_mode_job(State& state, std::string connector, std::string mode) {
  state.outputs_busy = true;
  spawn_worker(AtClose::Finish, [tx = state.result_tx, from = state.setting_writes.read_starts(),
                                 limits = state.output_job_limits, c = std::move(connector),
                                 m = std::move(mode)]() mutable {
    job_bodies::output_change(std::move(tx), {OutputChange::Mode{std::move(c), std::move(m)}}, from,
                              std::nullopt, limits);
  });
}

void spawn_output_enabled_job(State& state, std::string connector, bool on,
                              std::optional<WriteTicket> settles) {
  state.outputs_busy = true;
  spawn_worker(AtClose::Finish, [tx = state.result_tx, from = state.setting_writes.read_starts(),
                                 limits = state.output_job_limits, c = std::move(connector), on,
                                 settles = std::move(settles)]() mutable {
    job_bodies::output_change(std::move(tx), {OutputChange::Enabled{std::move(c), on}}, from,
                              std::move(settles), limits);
  });
}

void spawn_output_position_job(State& state, std::string connector, std::int32_t x,
                               std::int32_t y) {
  // Position changes, like mode changes, pass no ticket.
  state.outputs_busy = true;
  spawn_worker(AtClose::Finish, [tx = state.result_tx, from = state.setting_writes.read_starts(),
                                 limits = state.output_job_limits, c = std::move(connector), x,
                                 y]() mutable {
    job_bodies::output_change(std::move(tx), {OutputChange::Position{std::move(c), x, y}}, from,
                              std::nullopt, limits);
  });
}

// extend picks the display mode asked for, and settles ties the job's answer to that mode's
// setting write.
void spawn_display_mode_job(State& state, bool extend, std::optional<WriteTicket> settles) {
  state.outputs_busy = true;
  spawn_worker(AtClose::Finish,
               [tx = state.result_tx, from = state.setting_writes.read_starts(),
                limits = state.output_job_limits, extend, settles = std::move(settles)]() mutable {
                 job_bodies::display_mode(std::move(tx), extend, from, std::move(settles), limits);
               });
}

}  // namespace talvio
