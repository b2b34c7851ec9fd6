// The lanes that carry calls to peers off the loop thread: order within a lane, changes ahead
// of waiting reads, independence between lanes, the wake-up after each call, and the end of the
// run, which drops the reads and still makes the changes.

#include "app/system_calls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/end_of_run.h"
#include "support/fake_tools.h"
#include "system/command.h"

namespace talvio {
namespace {

TEST(SystemCalls, ALaneRunsItsCallsOneAfterAnotherInTheOrderPosted) {
  SystemCalls calls;
  std::mutex m;
  std::vector<int> seen;
  for (int i = 0; i < 50; ++i) {
    calls.post_change(Lane::Audio, [&, i] {
      std::lock_guard lock(m);
      seen.push_back(i);
    });
  }
  calls.wait_idle();
  std::vector<int> want(50);
  for (int i = 0; i < 50; ++i) want[i] = i;
  EXPECT_EQ(seen, want);
  EXPECT_TRUE(calls.idle());
}

TEST(SystemCalls, AHangingLaneHoldsBackNoOtherLaneAndPostingNeverWaits) {
  SystemCalls calls;
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  // The compositor lane hangs until released, with a second call queued behind it.
  calls.post_change(Lane::Compositor, [&] {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return release; });
  });
  std::atomic<bool> behind{false}, other{false};
  calls.post_change(Lane::Compositor, [&] { behind = true; });
  calls.post_change(Lane::Backlight, [&] { other = true; });
  // The other lane finishes while the compositor lane still hangs.
  for (int i = 0; i < 5000 && !other; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(other);
  EXPECT_FALSE(behind);
  EXPECT_FALSE(calls.idle());
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  calls.wait_idle();
  EXPECT_TRUE(behind);
}

TEST(SystemCalls, EveryFinishedCallWakesTheLoop) {
  SystemCalls calls;
  std::atomic<int> woken{0}, ran{0};
  calls.set_waker([&] {
    // A call has always finished before its wake-up.
    EXPECT_GT(ran.load(), woken.load());
    ++woken;
  });
  for (int i = 0; i < 3; ++i) calls.post_change(Lane::Storage, [&] { ++ran; });
  calls.post_change(Lane::Clock, [&] { ++ran; });
  calls.wait_idle();
  EXPECT_EQ(ran, 4);
  EXPECT_EQ(woken, 4);
}

TEST(SystemCalls, ChangesGoAheadOfWaitingReadsAndAReadReplacesTheWaitingOneOfItsKey) {
  SystemCalls calls;
  std::mutex m;
  std::condition_variable cv;
  bool started = false, release = false;
  std::vector<std::string> seen;
  auto record = [&](std::string what) {
    return [&, what] {
      std::lock_guard lock(m);
      seen.push_back(what);
    };
  };
  // A read of the sound page holds the lane while the page is visited again and changed.
  calls.post_read(Lane::Audio, "sound page", [&] {
    std::unique_lock lock(m);
    started = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
    seen.push_back("sound 1");
  });
  {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return started; });
  }
  calls.post_read(Lane::Audio, "sound page", record("sound 2"));
  calls.post_change(Lane::Audio, record("mute"));
  calls.post_read(Lane::Audio, "devices", record("devices"));
  calls.post_read(Lane::Audio, "sound page", record("sound 3"));
  calls.post_change(Lane::Audio, record("volume 0.3"));
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  calls.wait_idle();
  EXPECT_EQ(seen,
            (std::vector<std::string>{"sound 1", "mute", "volume 0.3", "sound 3", "devices"}));
}

TEST(SystemCalls, CopiesShareTheirLanes) {
  SystemCalls calls;
  const SystemCalls copy = calls;
  std::atomic<bool> done{false};
  copy.post_change(Lane::Power, [&] { done = true; });
  calls.wait_idle();
  EXPECT_TRUE(done);
}

// A call that holds its lane until released, and says when it has started.
class Gate {
 public:
  std::function<void()> call(std::function<void()> then = [] {}) {
    return [this, then] {
      {
        std::unique_lock lock(m_);
        started_ = true;
        cv_.notify_all();
        cv_.wait(lock, [&] { return released_; });
      }
      then();
    };
  }
  void wait_started() {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return started_; });
  }
  void release() {
    {
      std::lock_guard lock(m_);
      released_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool started_ = false, released_ = false;
};

// What the calls ran, in order.
class Record {
 public:
  std::function<void()> call(std::string what) {
    return [this, what] { add(what); };
  }
  void add(const std::string& what) {
    std::lock_guard lock(m_);
    seen_.push_back(what);
  }
  std::vector<std::string> seen() {
    std::lock_guard lock(m_);
    return seen_;
  }

 private:
  std::mutex m_;
  std::vector<std::string> seen_;
};

TEST(SystemCalls, AtTheEndQueuedReadsGoQueuedChangesRunAndLaterPostsAreIgnored) {
  SystemCalls calls;
  Gate gate;
  Record record;
  calls.post_read(Lane::Audio, "sound page", gate.call([&] { record.add("sound 1"); }));
  gate.wait_started();
  calls.post_read(Lane::Audio, "sound page", record.call("sound 2"));
  calls.post_change(Lane::Audio, record.call("mute"));
  calls.post_read(Lane::Audio, "devices", record.call("devices"));
  calls.post_change(Lane::Audio, record.call("volume 0.3"));
  calls.close();
  calls.post_change(Lane::Storage, record.call("late change"));
  calls.post_read(Lane::Audio, "sound page", record.call("late read"));
  gate.release();
  calls.wait_idle();
  EXPECT_EQ(record.seen(), (std::vector<std::string>{"sound 1", "mute", "volume 0.3"}));
  EXPECT_TRUE(calls.idle());
}

// Waits until the fake tool has been called, 20 s at most.
void wait_until_called(const test::FakeTools& tools, std::string_view tool) {
  for (int i = 0; i < 20000 && tools.calls(tool).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(SystemCalls, TheEndOfTheRunCutsTheRunningReadShortAndStillRunsTheChangeBehindIt) {
  test::FakeTools tools;
  // The device list never comes; the read waits on it for its whole limit.
  tools.install_script("wpctl", R"(case "$1" in status) exec sleep 30 ;; esac)");
  const auto path = tools.first_on_path();
  SystemCalls calls;
  Record record;
  calls.post_read(Lane::Audio, "sound page", [] {
    (void)run_capture("wpctl", {"status"});
    (void)run_capture("wpctl", {"get-volume", "@DEFAULT_AUDIO_SINK@"});
  });
  wait_until_called(tools, "wpctl");
  ASSERT_EQ(tools.calls("wpctl").size(), 1u) << "the read did not start";
  calls.post_change(Lane::Audio, [&] {
    const auto r = run_command("wpctl", {"set-mute", "@DEFAULT_AUDIO_SINK@", "1"}, Stdio::Capture,
                               tool_limit::kChange);
    record.add(r.exit_code == 0 ? "muted" : "not muted");
  });
  {
    test::EndOfRun end;
    // What the application does once it hears of the end, at whatever point the lane is.
    calls.close();
    calls.wait_idle();
  }
  EXPECT_EQ(tools.calls("wpctl"), (std::vector<std::vector<std::string>>{
                                      {"status"}, {"set-mute", "@DEFAULT_AUDIO_SINK@", "1"}}));
  ASSERT_FALSE(record.seen().empty());
  EXPECT_EQ(record.seen().back(), "muted");
}

TEST(SystemCalls, AChangesToolRunningWhenTheRunEndsRunsToItsEnd) {
  test::FakeTools tools;
  tools.install_script("wpctl", R"(case "$1" in set-default) exec sleep 0.5 ;; esac)");
  const auto path = tools.first_on_path();
  SystemCalls calls;
  Record record;
  calls.post_change(Lane::Audio, [&] {
    const auto r = run_command("wpctl", {"set-default", "47"}, Stdio::Capture, tool_limit::kChange);
    record.add(r.exit_code == 0 ? "set" : "not set");
  });
  wait_until_called(tools, "wpctl");
  ASSERT_EQ(tools.calls("wpctl").size(), 1u) << "the change did not start";
  {
    test::EndOfRun end;
    calls.close();
    calls.wait_idle();
  }
  EXPECT_EQ(record.seen(), (std::vector<std::string>{"set"}));
}

}  // namespace
}  // namespace talvio
