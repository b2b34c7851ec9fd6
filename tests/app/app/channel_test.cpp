/*
 * Tests fenra channels as the application uses them: a bounded channel of WorkerResult sized
 * WORKER_RESULT_CAPACITY and unbounded ones. They check that a full bounded channel blocks the
 * next sender until a slot frees, that results keep their order, that a send fails once the
 * receiver is dropped, that an unbounded channel closes once every sender is gone, and that a
 * waker runs after each value is queued.
 */
#include "fenra/channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/jobs.h"

namespace talvio {
namespace {

TEST(WorkerResultChannel, HoldsFourResultsAndMakesTheFifthSenderWait) {
  auto [tx, rx] = fenra::bounded_channel<WorkerResult>(WORKER_RESULT_CAPACITY);
  std::atomic<int> delivered{0};
  // The worker thread gets its own copy of the sender.
  std::thread worker([tx = tx, &delivered] {
    for (std::uint32_t i = 0; i < 5; ++i) {
      tx.send(WorkerResult::Connectivity{i});
      ++delivered;
    }
  });
  // Wait until the fifth send is blocked inside the channel: four pending, one sender waiting.
  while (!(rx.pending() == 4 && rx.waiting_senders() == 1)) std::this_thread::yield();
  EXPECT_EQ(delivered.load(), 4);

  // Taking one value frees a slot, so the blocked fifth send completes and the worker can be
  // joined.
  auto first = rx.try_recv();
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, WorkerResult(WorkerResult::Connectivity{0}));
  worker.join();
  EXPECT_EQ(delivered.load(), 5);
  std::vector<std::uint32_t> order;
  while (auto r = rx.try_recv())
    order.push_back(std::get<WorkerResult::Connectivity>(r->value).value);
  // Order is kept, including the value whose send had to wait.
  EXPECT_EQ(order, (std::vector<std::uint32_t>{1, 2, 3, 4}));
}

TEST(WorkerResultChannel, WaitingSenderGivesUpWhenTheReceiverGoes) {
  auto [tx, rx] = fenra::bounded_channel<int>(1);
  ASSERT_TRUE(tx.send(1));
  std::atomic<bool> result{true};
  std::thread worker([tx = tx, &result] { result = tx.send(2); });
  while (rx.waiting_senders() != 1) std::this_thread::yield();
  { auto gone = std::move(rx); }
  worker.join();
  EXPECT_FALSE(result.load());
}

TEST(UnboundedChannel, NeverWaitsAndClosesWhenSendersAreGone) {
  auto [tx, rx] = fenra::channel<UpdateCount>();
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(tx.send(UpdateCount{static_cast<std::uint32_t>(i)}));
  EXPECT_EQ(rx.pending(), 100u);
  EXPECT_FALSE(rx.closed());
  { auto dropped = std::move(tx); }
  int n = 0;
  while (rx.try_recv()) ++n;
  EXPECT_EQ(n, 100);
  EXPECT_TRUE(rx.closed());
  // Once closed and empty, recv returns nullopt rather than waiting.
  EXPECT_EQ(rx.recv(), std::nullopt);
}

TEST(UnboundedChannel, SendFailsOnceTheReceiverIsGone) {
  auto [tx, rx] = fenra::channel<int>();
  auto clone = tx;
  { auto gone = std::move(rx); }
  EXPECT_FALSE(tx.send(1));
  // A copy of the sender fails the same way once the receiver is gone.
  EXPECT_FALSE(clone.send(2));
}

TEST(ChannelWaker, EverySendTellsTheWakerAfterTheValueIsInPlace) {
  auto [tx, rx] = fenra::channel<int>();
  ASSERT_TRUE(tx.send(0));  // before a waker is set: nobody to tell
  std::vector<std::size_t> pending_when_woken;
  rx.set_waker([&rx = rx, &pending_when_woken] { pending_when_woken.push_back(rx.pending()); });
  ASSERT_TRUE(tx.send(1));
  ASSERT_TRUE(tx.send(2));
  // Counts 2 and 3 show that the waker sees each new value already queued, added to the one sent
  // before it was set.
  EXPECT_EQ(pending_when_woken, (std::vector<std::size_t>{2, 3}));
}

}  // namespace
}  // namespace talvio
