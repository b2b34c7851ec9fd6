// The event loop's own sources: channels wake it, timers fire at their deadlines, the signal
// pipe keeps the last read's first byte.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "fenra/channel.h"
#include "event_loop/loop.h"
#include "event_loop/signal_pipe.h"

namespace fenra {
namespace {

using namespace std::chrono_literals;

TEST(EventLoopSources, MessageFromAnotherThreadWakesAWaitWithoutTimeout) {
  auto loop = EventLoop::create();
  ASSERT_TRUE(loop.ok());
  auto channel = loop_channel<int>();
  auto& tx = channel.first;
  auto& rx = channel.second;
  std::vector<int> got;
  // The callback clears the wake, then drains every queued value, so one wake can deliver several
  // messages.
  auto src = (*loop)->add_fd(rx.fd(), [&]() -> SourceResult {
    rx.clear_wake();
    while (auto v = rx.try_recv()) got.push_back(*v);
    return Unit{};
  });
  ASSERT_TRUE(src.ok());
  std::thread t([tx = tx] { tx.send(42); });
  // A nullopt timeout waits without a limit, until the other thread's send wakes the loop.
  ASSERT_TRUE((*loop)->dispatch(std::nullopt).ok());
  t.join();
  EXPECT_EQ(got, std::vector<int>{42});
}

TEST(EventLoopSources, SendingFailsOnceTheReceiverIsGone) {
  auto [tx, rx] = loop_channel<int>();
  EXPECT_TRUE(tx.send(1));
  { auto gone = std::move(rx); }
  EXPECT_FALSE(tx.send(2));
}

TEST(EventLoopSources, TimerFiresAndRearmsFromItsCallback) {
  auto loop = EventLoop::create();
  ASSERT_TRUE(loop.ok());
  int fired = 0;
  auto now = std::chrono::steady_clock::now();
  ASSERT_TRUE((*loop)
                  ->add_timer(now,
                              [&]() -> std::optional<std::chrono::steady_clock::time_point> {
                                ++fired;
                                if (fired < 2) return std::chrono::steady_clock::now();
                                return std::nullopt;
                              })
                  .ok());
  std::size_t before = (*loop)->source_count();
  while (fired < 2) ASSERT_TRUE((*loop)->dispatch(std::nullopt).ok());
  EXPECT_EQ((*loop)->source_count(), before - 1);  // a timer without a next deadline is removed
}

TEST(EventLoopSources, TimeoutReturnsWithoutEvents) {
  auto loop = EventLoop::create();
  ASSERT_TRUE(loop.ok());
  // A zero timeout lets dispatch return at once when nothing is ready, and that still counts as
  // success.
  EXPECT_TRUE((*loop)->dispatch(std::chrono::nanoseconds(0)).ok());
}

TEST(SignalPipe, ThreeSignalsGiveOneNumberFromTheLastRead) {
  auto p = create_signal_pipe();
  ASSERT_TRUE(p.ok());
  on_signal(SIGTERM);
  on_signal(SIGINT);
  on_signal(SIGTERM);
  EXPECT_EQ(drain_signal_pipe(p->read_fd), SIGTERM);  // one read of 3 bytes: the first byte
  EXPECT_EQ(drain_signal_pipe(p->read_fd), std::nullopt);
  // Twenty bytes do not fit in one read, so the drain keeps reading and reports the first byte of
  // its final read.
  for (int i = 0; i < 20; ++i) on_signal(i < 16 ? SIGTERM : SIGINT);
  EXPECT_EQ(drain_signal_pipe(p->read_fd), SIGINT);  // 16 bytes, then a read of the last 4
  EXPECT_STREQ(signal_name(2), "SIGINT");
  EXPECT_STREQ(signal_name(15), "SIGTERM");
  // A number with no name of its own, such as 1, comes back as the generic "signal".
  EXPECT_STREQ(signal_name(1), "signal");
  // This is reset to -1 before both descriptors are closed, so on_signal is not left holding a
  // closed descriptor.
  set_signal_write_fd(-1);
  close(p->read_fd);
  close(p->write_fd);
}

}  // namespace
}  // namespace fenra
