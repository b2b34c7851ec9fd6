/*
 * Checks StartupJobs, the queue that holds work until the first presented frame, and that results
 * arriving on worker channels wake the event loop. Jobs added before release are held and run
 * once, in order, when released; jobs added later run at once. The wake test gives State a
 * MessageSender whose second callback counts wakes, so a channel send must wake the loop without
 * posting a message.
 */
#include "app/startup_jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/msg.h"
#include "app/state.h"
#include "fenra/app.h"
#include "support/fake_tools.h"

namespace talvio {
namespace {

TEST(StartupJobs, HoldJobsUntilReleasedThenRunThemOnceInOrder) {
  State state;
  StartupJobs jobs;
  std::vector<std::string> ran;
  jobs.add(state, [&](State&) { ran.push_back("first"); });
  jobs.add(state, [&](State&) { ran.push_back("second"); });
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(jobs.pending(), 2u);

  jobs.release(state);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(jobs.released());
  // A second release runs nothing again.
  jobs.release(state);
  EXPECT_EQ(ran.size(), 2u);

  // Work queued after the first frame has nothing to wait for.
  jobs.add(state, [&](State&) { ran.push_back("late"); });
  EXPECT_EQ(ran.back(), "late");
  EXPECT_EQ(jobs.pending(), 0u);
}

TEST(StartupJobs, TheFirstPresentedFrameReleasesTheStateJobs) {
  State state;
  int runs = 0;
  // The job adds 1 only when it is handed the same State that owns the queue.
  state.startup_jobs.add(state, [&](State& s) { runs += &s == &state; });
  // The cast calls first_frame_presented through the fenra::App base.
  static_cast<fenra::App&>(state).first_frame_presented();
  EXPECT_EQ(runs, 1);
}

TEST(ResultWake, ResultsOnEveryJobChannelWakeTheLoop) {
  State state;
  auto [snapshot_tx, snapshot_rx] = fenra::channel<SystemSnapshot>();
  auto [update_tx, update_rx] = fenra::channel<UpdateCount>();
  auto [result_tx, result_rx] = fenra::bounded_channel<WorkerResult>(WORKER_RESULT_CAPACITY);
  state.snapshot_rx = std::move(snapshot_rx);
  state.update_rx = std::move(update_rx);
  state.result_rx = std::move(result_rx);
  std::atomic<int> wakes{0};
  int messages = 0;
  state.set_sender(fenra::MessageSender(
      [&](fenra::Message) {
        ++messages;
        return true;
      },
      [&] { ++wakes; }));

  snapshot_tx.send(SystemSnapshot{});
  update_tx.send(UpdateCount{3});
  result_tx.send(WorkerResult::Connectivity{4});
  // One send on each of the three channels gives three wakes and no messages.
  EXPECT_EQ(wakes, 3);
  EXPECT_EQ(messages, 0);

  // A check asked for again gets a channel of its own, which wakes the loop too.
  test::FakeTools tools;  // no package tools: the check answers at once
  auto path = tools.only_on_path();
  state.update(to_message(Msg::CheckUpdates{}));
  // The check answers from another thread, so the fourth wake is polled for up to ten seconds
  // instead of expected at once.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (wakes.load() < 4 && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
  EXPECT_EQ(wakes.load(), 4);
}

}  // namespace
}  // namespace talvio
