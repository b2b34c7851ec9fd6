/*
 * Tests the spawning of background jobs against a temporary home and fake tools. Each spawn's
 * effect on the state is checked before its results come back through the state's worker-result
 * channel. The worker's AtClose kind decides whether closing the window kills its tool or lets it
 * finish. Failing to create a thread must end the process. Waiting for workers must cover workers
 * started by other workers, and must report a timeout without losing the worker.
 */
#include "app/jobs.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "app/state.h"
#include "support/end_of_run.h"
#include "support/fake_tools.h"
#include "support/temp_env.h"
#include "system/bluetooth.h"
#include "system/command.h"
#include "system/start_program.h"

namespace talvio {
namespace {

// A state with live worker-result channel ends, as state construction makes them.
State state_with_channels() {
  State state;
  // Bounded at the same WORKER_RESULT_CAPACITY the program uses, so the jobs' results reach the
  // test's receiver.
  auto [tx, rx] = fenra::bounded_channel<WorkerResult>(WORKER_RESULT_CAPACITY);
  state.result_tx = std::move(tx);
  state.result_rx = std::move(rx);
  return state;
}

// Runs in isolation from the real buses, compositor and tools.
struct JobsTest : ::testing::Test {
  test::TempHome home;
  test::FakeTools tools;
  // Only the fake tools are on PATH for the fixture's lifetime; the guard is held so the change
  // lasts as long as the test.
  std::unique_ptr<test::ScopedEnv> path = tools.only_on_path();
};

TEST_F(JobsTest, WifiScanTrimsToActiveNetworksAndRunsOnce) {
  State state = state_with_channels();
  state.page = Page::Wifi;
  // Only "home", with its three flags set, counts as active: the trim keeps it and drops "cafe".
  state.networks = {{"home", true, true, true, 80}, {"cafe", false, false, false, 40}};
  spawn_wifi_scan(state);
  EXPECT_TRUE(state.wifi_scanning);
  EXPECT_EQ(state.networks, (std::vector<WifiNetwork>{{"home", true, true, true, 80}}));

  // A second request while the first runs starts nothing and trims nothing.
  state.networks.push_back({"late", false, false, false, 10});
  spawn_wifi_scan(state);
  EXPECT_EQ(state.networks.size(), 2u);

  // recv blocks until the first scan reports. pending() then shows that the second request posted
  // no result of its own.
  auto result = state.result_rx.recv();
  ASSERT_TRUE(result);
  EXPECT_TRUE(std::holds_alternative<WorkerResult::WifiScan>(result->value));
  EXPECT_EQ(state.result_rx.pending(), 0u);
}

TEST_F(JobsTest, BluetoothScanKeepsOnlyPairedDevicesUntilItReports) {
  State state = state_with_channels();
  // Only AA, with its fourth field set, survives the trim; BB and CC are dropped while the scan
  // runs.
  state.bt_devices = {{"AA", "Phone", "", true, false},
                      {"BB", "Speaker", "", false, false},
                      {"CC", "Watch", "", false, true}};
  spawn_bt_scan(state);
  EXPECT_TRUE(state.bt_scanning);
  ASSERT_EQ(state.bt_devices.size(), 1u);
  EXPECT_EQ(state.bt_devices[0].address, "AA");
  // Drain until the scan's last message.
  for (;;) {
    auto result = state.result_rx.recv();
    ASSERT_TRUE(result);
    auto* scan = std::get_if<WorkerResult::BtScan>(&result->value);
    ASSERT_NE(scan, nullptr);
    if (scan->finished) break;
  }
}

TEST_F(JobsTest, OutputJobsMarkBusyAndEachReports) {
  State state = state_with_channels();
  state.outputs_busy = true;
  // With outputs_busy already set, the refresh starts nothing. The mode job and the display-mode
  // job still run, so exactly two Outputs results arrive.
  spawn_outputs_refresh(state);  // guarded: an output job already runs
  spawn_output_mode_job(state, "HDMI-A-1", "1920x1080@60.000");
  spawn_display_mode_job(state, true);
  EXPECT_TRUE(state.outputs_busy);
  for (int i = 0; i < 2; ++i) {
    auto result = state.result_rx.recv();
    ASSERT_TRUE(result);
    EXPECT_TRUE(std::holds_alternative<WorkerResult::Outputs>(result->value));
  }
  EXPECT_EQ(state.result_rx.pending(), 0u);

  State idle = state_with_channels();
  // On an idle state the refresh sets the busy flag itself and posts one result.
  spawn_outputs_refresh(idle);
  EXPECT_TRUE(idle.outputs_busy);
  EXPECT_TRUE(idle.result_rx.recv().has_value());
}

// What the window's close does to a worker's tool, by the worker's kind and by whether the tool
// was already running when the close came.
struct CloseCase {
  const char* name;
  AtClose at_close;
  bool running_at_close;  // else the worker starts after the close
  bool tool_finishes;
};

// The four cases cross the two AtClose kinds with the two timings of the close.
const CloseCase kCloseCases[] = {
    {"a read's tool running at the close is killed", AtClose::Stop, true, false},
    {"a read started after the close starts no tool", AtClose::Stop, false, false},
    {"a change's tool running at the close runs to its end", AtClose::Finish, true, true},
    {"a change started after the close still runs its tool", AtClose::Finish, false, true},
};

TEST_F(JobsTest, TheCloseKillsAReadsToolAndLetsAChangesToolFinish) {
  // The tool ends only once the test lets it, and notes that it got there.
  tools.install_script("bluetoothctl", R"(while [ ! -e "$FAKE_DIR/go" ]; do sleep 0.01; done
echo "$*" >> "$FAKE_DIR/finished")");
  // The script blocks until the go file exists, then appends its arguments to finished, so
  // finished exists only if the tool ran to its end.
  const auto go = tools.bin_dir() / "go";
  const auto finished = tools.bin_dir() / "finished";
  for (const auto& c : kCloseCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(go);
    std::filesystem::remove(finished);
    const auto calls_before = tools.calls("bluetoothctl").size();
    // The window's close, before the worker starts or once its tool runs.
    std::optional<test::EndOfRun> end;
    // For a worker that starts after the close, the EndOfRun is made before the spawn.
    if (!c.running_at_close) end.emplace();
    spawn_worker(c.at_close, [] { (void)run_command("bluetoothctl", {"remove", "AA"}); });
    if (c.running_at_close) {
      // Polls for up to 20000 rounds of 1 ms, about 20 s, until the fake tool records its call,
      // and only then closes.
      for (int i = 0; i < 20000 && tools.calls("bluetoothctl").size() == calls_before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ASSERT_GT(tools.calls("bluetoothctl").size(), calls_before) << "the tool did not start";
      end.emplace();
    }
    // Releases the script: a killed tool never sees go, while a tool left to finish then writes
    // finished.
    std::ofstream(go).put('\n');
    EXPECT_TRUE(wait_for_workers(std::chrono::seconds(60)));
    EXPECT_EQ(std::filesystem::exists(finished), c.tool_finishes);
  }
}

TEST_F(JobsTest, TheSoundListsAskedAfterABluetoothChangeAreNotReadOnceTheWindowIsGone) {
  tools.install("wpctl");
  State state = state_with_channels();
  // Starts a sound read. Resetting the receiving end stands for the closed window, and wpctl must
  // then never be called.
  spawn_audio_refresh(state.result_tx, state.setting_writes.read_starts());
  // The window closes: the end that took the lists in is gone.
  state.result_rx = {};
  EXPECT_TRUE(wait_for_workers(std::chrono::seconds(60)));
  EXPECT_TRUE(tools.calls("wpctl").empty());
}

std::uint64_t mapped_bytes() {
  // The first field of /proc/self/statm is the program's total size in pages; multiplied by the
  // page size, it gives the bytes mapped.
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// Leaves no room for a new thread's stack.
void leave_no_room_for_a_thread() {
  rlimit limit{};
  // Caps the address space at what is already mapped plus 1u << 20, that is 1,048,576 bytes.
  limit.rlim_cur = limit.rlim_max = mapped_bytes() + (1u << 20);
  setrlimit(RLIMIT_AS, &limit);
}

TEST(JobsDeathTest, ThreadThatCannotBeCreatedStopsTheProgram) {
  // The threadsafe style re-runs the test binary for the death statement, so the address-space cap
  // only takes effect in that child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        leave_no_room_for_a_thread();
        spawn_worker(AtClose::Stop, [] {});
      },
      "failed to spawn thread");
}

TEST(JobsDeathTest, TheHelpersOwnThreadsStartThroughTheSameLauncher) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  test::FakeTools tools;
  tools.install("bluetoothctl");
  tools.install("launched");
  auto path = tools.first_on_path();
  // Both starts make a helper thread through the same launcher, so each must die with the same
  // message.
  const std::pair<const char*, std::function<void()>> starts[] = {
      {"the reaper of a launched program", [] { start_program({"launched"}); }},
      {"the output collector of a pairing dialogue",
       [] { pair_bt_device("AA:BB:CC:DD:EE:FF", true, [](std::chrono::milliseconds) {}); }},
  };
  for (const auto& [what, start] : starts) {
    SCOPED_TRACE(what);
    EXPECT_DEATH(
        {
          leave_no_room_for_a_thread();
          start();
        },
        "failed to spawn thread");
  }
}

TEST(Workers, TheEndOfTheRunWaitsForEveryWorkerAndTheOnesItStarted) {
  std::atomic<bool> inner_done{false};
  spawn_worker(AtClose::Stop, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Spawned 50 ms into the outer worker, so the wait must also cover a worker that did not exist
    // when it began.
    spawn_worker(AtClose::Stop, [&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      inner_done = true;
    });
  });
  EXPECT_TRUE(wait_for_workers(std::chrono::seconds(60)));
  EXPECT_TRUE(inner_done);
}

TEST(Workers, AWorkerPastTheLimitIsReportedAndStillJoinedLater) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  spawn_worker(AtClose::Stop, [&] {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return release; });
  });
  // The worker is still blocked on the condition variable, so a 20 ms limit runs out. The worker
  // stays tracked, and the second wait joins it once it is released.
  EXPECT_FALSE(wait_for_workers(std::chrono::milliseconds(20)));
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  EXPECT_TRUE(wait_for_workers(std::chrono::seconds(60)));
}

}  // namespace
}  // namespace talvio
