// The lanes that carry calls to peers off the loop thread: order within a lane, independence
// between lanes, and the wake-up after each call.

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
    calls.post(Lane::Audio, [&, i] {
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
  calls.post(Lane::Compositor, [&] {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return release; });
  });
  std::atomic<bool> behind{false}, other{false};
  calls.post(Lane::Compositor, [&] { behind = true; });
  calls.post(Lane::Backlight, [&] { other = true; });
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
  for (int i = 0; i < 3; ++i) calls.post(Lane::Storage, [&] { ++ran; });
  calls.post(Lane::Clock, [&] { ++ran; });
  calls.wait_idle();
  EXPECT_EQ(ran, 4);
  EXPECT_EQ(woken, 4);
}

TEST(SystemCalls, ALatestValueReplacesTheOneStillWaitingOfItsKeyOnly) {
  SystemCalls calls;
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  std::vector<std::string> seen;
  auto record = [&](std::string what) {
    return [&, what] {
      std::lock_guard lock(m);
      seen.push_back(what);
    };
  };
  calls.post(Lane::Audio, [&] {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return release; });
    seen.push_back("first");
  });
  calls.post_latest(Lane::Audio, "volume", record("volume 0.1"));
  calls.post(Lane::Audio, record("mute"));
  calls.post_latest(Lane::Audio, "volume", record("volume 0.2"));
  calls.post_latest(Lane::Audio, "mic", record("mic 0.5"));
  calls.post_latest(Lane::Audio, "volume", record("volume 0.3"));
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  calls.wait_idle();
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "mute", "mic 0.5", "volume 0.3"}));
}

TEST(SystemCalls, CopiesShareTheirLanes) {
  SystemCalls calls;
  const SystemCalls copy = calls;
  std::atomic<bool> done{false};
  copy.post(Lane::Power, [&] { done = true; });
  calls.wait_idle();
  EXPECT_TRUE(done);
}

TEST(SystemCalls, ClosingDropsQueuedCallsAndIgnoresLaterPostsButLetsTheRunningOneEnd) {
  SystemCalls calls;
  std::mutex m;
  std::condition_variable cv;
  bool started = false, release = false;
  std::atomic<int> ran{0};
  calls.post(Lane::Audio, [&] {
    std::unique_lock lock(m);
    started = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
    ++ran;
  });
  calls.post(Lane::Audio, [&] { ++ran; });
  {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return started; });
  }
  calls.close();
  calls.post(Lane::Storage, [&] { ++ran; });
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
