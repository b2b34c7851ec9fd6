// The lanes that carry calls to peers off the loop thread: order within a lane, changes ahead
// of waiting reads, independence between lanes, and the wake-up after each call.

#include "app/system_calls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

TEST(SystemCalls, ClosingDropsQueuedCallsAndIgnoresLaterPostsButLetsTheRunningOneEnd) {
  SystemCalls calls;
  std::mutex m;
  std::condition_variable cv;
  bool started = false, release = false;
  std::atomic<int> ran{0};
  calls.post_change(Lane::Audio, [&] {
    std::unique_lock lock(m);
    started = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
    ++ran;
  });
  calls.post_change(Lane::Audio, [&] { ++ran; });
  {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return started; });
  }
  calls.close();
  calls.post_change(Lane::Storage, [&] { ++ran; });
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  calls.wait_idle();
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(calls.idle());
}

}  // namespace
}  // namespace talvio
