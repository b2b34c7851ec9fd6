// Writing our clipboard into other clients' transfer pipes, and the type chosen for drops.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "app_state/app_data.h"
#include "clipboard/clipboard.h"
#include "clipboard/clipboard_transfer.h"
#include "event_loop/loop.h"
#include "toolkit/clipboard/transfer_rig.h"

namespace {

using namespace std::chrono_literals;
using fenra::kMaxTransferWrites;
using fenra::test::make_loop;
using fenra::test::Pipe;
using fenra::test::turn_until;

TEST(DropType, PrefersUriListThenTheTextTypes) {
  struct Case {
    std::vector<std::string> offered;
    std::optional<std::string> want;
  } cases[] = {
      {{"text/plain", "text/uri-list"}, "text/uri-list"},
      {{"UTF8_STRING", "text/plain"}, "text/plain"},
      {{"TEXT/PLAIN;CHARSET=UTF-8", "text/html"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(fenra::preferred_drop_mime(c.offered), c.want);
}

// The descriptors this process holds now.
std::size_t open_fds() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST(TransferWriting, ReadersAskingTogetherEachGetTheWholeText) {
  std::signal(SIGPIPE, SIG_IGN);
  struct Case {
    std::size_t readers;
    std::size_t bytes;
    std::size_t sources;  // at once: one per write that waits, and one watchdog for all
  } cases[] = {
      {1, 3, 0},       // fits at once: nothing waits
      {1, 300000, 2},  // more than a pipe holds
      {3, 300000, 4},
      {kMaxTransferWrites, 300000, kMaxTransferWrites + 1},
  };
  for (const auto& c : cases) {
    auto loop = make_loop();
    fenra::TransferWrites writes;
    auto text = std::make_shared<const std::string>(c.bytes, 'x');
    std::vector<std::unique_ptr<Pipe>> pipes;
    for (std::size_t i = 0; i < c.readers; ++i) {
      pipes.push_back(std::make_unique<Pipe>());
      writes.start(loop.get(), pipes.back()->give_writer(), text);
    }
    // The writer did not wait for the readers: the loop holds the rest.
    EXPECT_EQ(loop->source_count(), c.sources) << c.readers << " readers of " << c.bytes;
    std::vector<std::string> got(c.readers);
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < c.readers; ++i)
      readers.emplace_back([&, i] { got[i] = pipes[i]->read_all(); });
    EXPECT_TRUE(turn_until(*loop, [&] { return loop->source_count() == 0; }));
    writes.end_all();  // a reader still waiting is let go
    for (auto& t : readers) t.join();
    for (const auto& g : got) EXPECT_EQ(g, *text) << c.readers << " readers of " << c.bytes;
  }
}

// A peer that asks again and again into pipes it keeps full and never reads: at most the bound
// of writes wait, the oldest are ended as newer asks come, the watchdog gives up the rest, and
// the descriptors come back to where they were.
TEST(TransferWriting, AsksIntoFullPipesHoldAtMostTheBoundAndEndTheOldest) {
  std::signal(SIGPIPE, SIG_IGN);
  struct Case {
    std::size_t asks;
    bool one_pipe;  // every ask into the same pipe, as the same descriptor sent again
  } cases[] = {
      {1, false},
      {kMaxTransferWrites, false},
      {kMaxTransferWrites + 3, false},
      {3000, true},
  };
  // A short stall limit in place of the program's: the watchdog keeps whichever it is given.
  constexpr auto kStallLimit = 150ms;
  for (const auto& c : cases) {
    auto loop = make_loop();
    fenra::TransferWrites writes;
    const std::size_t fds_before = open_fds();
    auto text = std::make_shared<const std::string>("our text");
    std::vector<std::unique_ptr<Pipe>> pipes;
    for (std::size_t i = 0; i < c.asks; ++i) {
      if (!c.one_pipe || pipes.empty()) {
        pipes.push_back(std::make_unique<Pipe>());
        pipes.back()->fill();
      }
      const int fd = c.one_pipe ? ::dup(pipes.back()->w) : pipes.back()->give_writer();
      writes.start(loop.get(), fd, text, kStallLimit);
    }
    if (c.one_pipe) ::close(pipes.back()->give_writer());
    const std::size_t waiting = std::min(c.asks, kMaxTransferWrites);
    EXPECT_EQ(writes.waiting(), waiting) << c.asks;
    EXPECT_EQ(loop->source_count(), waiting + 1) << "one watchdog serves every write";
    EXPECT_EQ(open_fds(), fds_before + pipes.size() + waiting + 1) << c.asks;
    if (!c.one_pipe) {
      for (std::size_t i = 0; i < pipes.size(); ++i)
        EXPECT_EQ(pipes[i]->writer_gone(), i + kMaxTransferWrites < c.asks)
            << i << " of " << c.asks;
    }

    EXPECT_TRUE(turn_until(*loop, [&] { return loop->source_count() == 0; }));
    EXPECT_EQ(writes.waiting(), 0u);
    for (const auto& p : pipes) EXPECT_TRUE(p->writer_gone());
    EXPECT_EQ(open_fds(), fds_before + pipes.size()) << c.asks;
  }
}

TEST(TransferWriting, ANewcomerIsServedWhileAnotherPeerFloodsWithAsks) {
  std::signal(SIGPIPE, SIG_IGN);
  auto loop = make_loop();
  fenra::TransferWrites writes;
  Pipe flood, newcomer;
  flood.fill();
  auto text = std::make_shared<const std::string>(300000, 'n');  // more than a pipe holds
  for (std::size_t i = 0; i < kMaxTransferWrites; ++i)
    writes.start(loop.get(), ::dup(flood.w), text);
  writes.start(loop.get(), newcomer.give_writer(), text);
  // The flood goes on until the newcomer's write is the oldest.
  for (std::size_t i = 1; i < kMaxTransferWrites; ++i)
    writes.start(loop.get(), ::dup(flood.w), text);
  EXPECT_EQ(writes.waiting(), kMaxTransferWrites);
  EXPECT_FALSE(newcomer.writer_gone());
  std::string got;
  std::thread reader([&] { got = newcomer.read_all(); });
  EXPECT_TRUE(turn_until(*loop, [&] { return newcomer.writer_gone(); }));
  writes.end_all();
  reader.join();
  EXPECT_EQ(got, *text);
}

TEST(TransferWriting, APeerThatLeavesOrNeverReadsIsDroppedAndItsPipeClosed) {
  std::signal(SIGPIPE, SIG_IGN);
  auto loop = make_loop();
  fenra::TransferWrites writes;
  auto text = std::make_shared<const std::string>(300000, 'x');

  Pipe left;
  ::close(left.give_reader());
  const int left_fd = left.give_writer();
  writes.start(loop.get(), left_fd, text);  // EPIPE at once
  EXPECT_EQ(::fcntl(left_fd, F_GETFD), -1) << "the pipe is still open";
  EXPECT_EQ(loop->source_count(), 0u);

  Pipe silent;
  constexpr auto kStallLimit = 150ms;
  const auto started = std::chrono::steady_clock::now();
  writes.start(loop.get(), silent.give_writer(), text, kStallLimit);
  EXPECT_EQ(loop->source_count(), 2u);
  // A reader that never reads: the watchdog gives it up.
  EXPECT_TRUE(turn_until(*loop, [&] { return loop->source_count() == 0; }));
  EXPECT_GE(std::chrono::steady_clock::now() - started, kStallLimit);
  EXPECT_TRUE(silent.writer_gone());
}

// A program busy past the stall limit (a long frame, a loaded machine) comes back to a watchdog
// and a pipe both due: what the reader took meanwhile is progress, not a stall.
TEST(TransferWriting, BytesTakenWhileTheLoopWasBusyAreProgressNotAStall) {
  std::signal(SIGPIPE, SIG_IGN);
  auto loop = make_loop();
  fenra::TransferWrites writes;
  Pipe reader;
  constexpr auto kStallLimit = 100ms;
  auto text = std::make_shared<const std::string>(300000, 'b');
  writes.start(loop.get(), reader.give_writer(), text, kStallLimit);
  ASSERT_EQ(writes.waiting(), 1u);
  // The watchdog comes due first, the room in the pipe after it, and the loop turns only then.
  std::this_thread::sleep_for(2 * kStallLimit);
  char taken[65536];
  const ssize_t took = ::read(reader.r, taken, sizeof taken);
  ASSERT_GT(took, 0);
  ASSERT_TRUE(loop->dispatch(0ms));
  EXPECT_EQ(writes.waiting(), 1u) << "the write ended while its reader was reading";
  std::string got;
  std::thread rest([&] { got = reader.read_all(); });
  EXPECT_TRUE(turn_until(*loop, [&] { return loop->source_count() == 0; }));
  writes.end_all();
  rest.join();
  EXPECT_EQ(got.size() + static_cast<std::size_t>(took), text->size());
}

TEST(TransferWriting, TheEndOfTheRunEndsEveryWriteAndClosesItsPipe) {
  std::signal(SIGPIPE, SIG_IGN);
  auto loop = make_loop();  // outlives the record's writes
  fenra::AppData app;
  app.clipboard.links.loop = loop.get();
  const std::size_t fds_before = open_fds();
  Pipe a, b;
  a.fill();
  b.fill();
  auto text = std::make_shared<const std::string>("ours");
  app.clipboard.writes.start(loop.get(), a.give_writer(), text);
  app.clipboard.writes.start(loop.get(), b.give_writer(), text);
  EXPECT_EQ(loop->source_count(), 3u);
  fenra::release_data_offers(app.clipboard);
  EXPECT_TRUE(a.writer_gone());
  EXPECT_TRUE(b.writer_gone());
  EXPECT_EQ(loop->source_count(), 0u);
  EXPECT_EQ(open_fds(), fds_before + 2);
}

TEST(TransferWriting, StallRuleAndSingleSteps) {
  using namespace std::chrono;
  const auto t0 = steady_clock::time_point{} + hours(1);
  struct Case {
    milliseconds since;
    bool stalled;
  } cases[] = {{0ms, false}, {1999ms, false}, {2000ms, true}, {-5ms, false}};
  for (const auto& c : cases)
    EXPECT_EQ(fenra::transfer_stalled(t0, t0 + c.since), c.stalled) << c.since.count();

  std::signal(SIGPIPE, SIG_IGN);  // the last write goes to a closed pipe
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
  std::size_t done = 0;
  EXPECT_EQ(fenra::write_some(fds[1], "abc", done), fenra::WriteStep::Done);
  EXPECT_EQ(done, 3u);
  const std::string big(1 << 20, 'y');
  done = 0;
  auto step = fenra::write_some(fds[1], big, done);
  EXPECT_EQ(step, fenra::WriteStep::Progress);
  while (step == fenra::WriteStep::Progress) step = fenra::write_some(fds[1], big, done);
  EXPECT_EQ(step, fenra::WriteStep::Blocked);
  EXPECT_LT(done, big.size());
  ::close(fds[0]);
  EXPECT_EQ(fenra::write_some(fds[1], big, done), fenra::WriteStep::Failed);
  ::close(fds[1]);
}

}  // namespace
