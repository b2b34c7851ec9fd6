// Reading other clients' transfer pipes through the loop: what a read gives, where it stops,
// and how it is ended (by a newer read, by our own copy, by a writer that stalls).
#include "clipboard/transfer_read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>

#include "app_state/app_data.h"
#include "clipboard/clipboard.h"
#include "event_loop/loop.h"
#include "toolkit/clipboard/transfer_rig.h"

namespace {

using namespace std::chrono_literals;
using fenra::ReadEnd;
using fenra::ReadOutcome;
using fenra::test::make_loop;
using fenra::test::Pipe;
using fenra::test::turn_until;

// `content` written into a pipe from another thread, which closes it at the end, and read as
// the toolkit reads it; none when the read did not end by itself.
std::optional<ReadOutcome> read_through_loop(const std::string& content,
                                             fenra::ReadOptions options = {}) {
  auto loop = make_loop();
  int fds[2];
  EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  std::thread writer([fd = fds[1], &content] {
    std::size_t done = 0;
    while (done < content.size()) {
      ssize_t n = ::write(fd, content.data() + done, content.size() - done);
      if (n <= 0) break;  // the reader stopped at its limit
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  std::optional<ReadOutcome> got;
  fenra::TransferRead read;
  read.start(
      loop.get(), fds[0], [&](ReadOutcome o) { got = std::move(o); }, options);
  EXPECT_TRUE(turn_until(
      *loop, [&] { return got.has_value(); }, 60000ms));
  read.end();  // a writer still blocked is let go
  writer.join();
  EXPECT_EQ(loop->source_count(), 0u);
  return got;
}

TEST(TransferReading, KeepsValidTextUpToTheLimitAndReadsNothingBeyond) {
  std::signal(SIGPIPE, SIG_IGN);  // the writer is cut off at the limit
  constexpr std::size_t kMax = fenra::kMaxTransferBytes;
  const std::string big(kMax + 100, 'a');
  std::string cut_char(kMax - 1, 'a');
  cut_char += "\xC3\xA9";  // é split by the limit
  struct Case {
    std::string content;
    std::string want;
    std::size_t read;
  } cases[] = {
      {"héllo", "héllo", 6},      {"", "", 0},
      {"bad \xff bytes", "", 11}, {big, std::string(kMax, 'a'), kMax},
      {cut_char, "", kMax},
  };
  for (const auto& c : cases) {
    auto got = read_through_loop(c.content);
    ASSERT_TRUE(got) << c.content.size();
    EXPECT_EQ(got->end, ReadEnd::Finished);
    EXPECT_EQ(got->count, c.read);
    EXPECT_EQ(fenra::transfer_text(std::move(got->bytes)), c.want) << c.content.size();
  }
}

TEST(TransferReading, ContentNobodyUsesIsReadToItsEndAndNotKept) {
  std::signal(SIGPIPE, SIG_IGN);
  const std::string dropped(300000, 'd');  // more than a pipe holds at once
  auto got = read_through_loop(dropped, {.keep = false});
  ASSERT_TRUE(got);
  EXPECT_EQ(got->end, ReadEnd::Finished);
  EXPECT_EQ(got->count, dropped.size());
  EXPECT_EQ(got->bytes.size(), 0u);
}

TEST(TransferReading, AWriterThatStallsIsGivenUpAndItsPipeClosed) {
  auto loop = make_loop();
  Pipe held;
  held.put("a start");  // and then nothing, the pipe held open
  // A short stall limit in place of the program's: the watchdog keeps whichever it is given.
  constexpr auto kStallLimit = 150ms;
  const auto started = std::chrono::steady_clock::now();
  std::optional<ReadOutcome> got;
  fenra::TransferRead read;
  read.start(loop.get(), held.give_reader(), [&](ReadOutcome o) { got = std::move(o); },
             {.stall_limit = kStallLimit});
  ASSERT_TRUE(turn_until(*loop, [&] { return got.has_value(); }));
  EXPECT_GE(std::chrono::steady_clock::now() - started, kStallLimit);
  EXPECT_EQ(got->end, ReadEnd::Stalled);
  EXPECT_TRUE(held.reader_gone());
  EXPECT_FALSE(read.reading());
  EXPECT_EQ(loop->source_count(), 0u);
}

// A program busy past the stall limit (a long frame, a loaded machine) comes back to a watchdog
// and a pipe both due: what the writer wrote meanwhile is progress, not a stall.
TEST(TransferReading, BytesWrittenWhileTheLoopWasBusyAreProgressNotAStall) {
  auto loop = make_loop();
  Pipe writer;
  constexpr auto kStallLimit = 100ms;
  std::optional<ReadOutcome> got;
  fenra::TransferRead read;
  read.start(loop.get(), writer.give_reader(), [&](ReadOutcome o) { got = std::move(o); },
             {.stall_limit = kStallLimit});
  // The watchdog comes due first, the bytes after it, and the loop turns only then.
  std::this_thread::sleep_for(2 * kStallLimit);
  writer.put("written while we were busy");
  ASSERT_TRUE(loop->dispatch(0ms));
  EXPECT_FALSE(got.has_value()) << "the read ended while the writer was writing";
  EXPECT_TRUE(read.reading());
  writer.close_writer();
  ASSERT_TRUE(turn_until(*loop, [&] { return got.has_value(); }));
  EXPECT_EQ(got->end, ReadEnd::Finished);
  EXPECT_EQ(fenra::transfer_text(std::move(got->bytes)), "written while we were busy");
  EXPECT_EQ(loop->source_count(), 0u);
}

TEST(TransferReading, ANewerReadEndsTheOlderAtOnceAndAnEndedReadIsNeverHeardFrom) {
  auto loop = make_loop();
  Pipe older, newer, ended;
  bool older_heard = false;
  std::optional<ReadOutcome> got;
  fenra::TransferRead read;
  read.start(loop.get(), older.give_reader(), [&](ReadOutcome) { older_heard = true; });
  older.put("old");
  EXPECT_FALSE(older.reader_gone());
  read.start(loop.get(), newer.give_reader(), [&](ReadOutcome o) { got = std::move(o); });
  // Closed before the loop turns again: nothing of the older read is left waiting.
  EXPECT_TRUE(older.reader_gone());
  newer.put("new");
  newer.close_writer();
  ASSERT_TRUE(turn_until(*loop, [&] { return got.has_value(); }));
  EXPECT_EQ(got->bytes.view(), "new");
  EXPECT_FALSE(older_heard);
  EXPECT_EQ(loop->source_count(), 0u);

  read.start(loop.get(), ended.give_reader(), [&](ReadOutcome) { older_heard = true; });
  read.end();
  EXPECT_TRUE(ended.reader_gone());
  EXPECT_EQ(loop->source_count(), 0u);
  loop->dispatch(0ms);
  EXPECT_FALSE(older_heard);
}

// The clipboard's side, with a loop and pipes in place of the compositor's offers.
struct ClipboardReads : ::testing::Test {
  void SetUp() override {
    app.clipboard.links.loop = loop.get();
    app.clipboard.stall_limit = 150ms;
    app.clipboard.text = "before";
  }
  std::unique_ptr<fenra::EventLoop> loop = make_loop();  // outlives the record's reads
  fenra::AppData app;
};

TEST_F(ClipboardReads, ANewerSelectionOrOurOwnCopyEndsTheSelectionReadUnderWay) {
  Pipe held, newer, late;
  held.put("held");
  fenra::read_selection(app.clipboard, held.give_reader());
  fenra::read_selection(app.clipboard, newer.give_reader());
  EXPECT_TRUE(held.reader_gone());
  newer.put("theirs");
  newer.close_writer();
  ASSERT_TRUE(turn_until(*loop, [&] { return app.clipboard.text == "theirs"; }))
      << app.clipboard.text;

  // The user copies while another selection is still being read: the copy stands.
  fenra::read_selection(app.clipboard, late.give_reader());
  app.clipboard.text = "ours";
  fenra::offer_clipboard(app.clipboard, 0);  // no compositor here: only the read ends
  EXPECT_TRUE(late.reader_gone());
  loop->dispatch(0ms);
  EXPECT_EQ(app.clipboard.text, "ours");
  EXPECT_EQ(loop->source_count(), 0u);
}

TEST_F(ClipboardReads, AnOwnerThatStallsLeavesNoTextAndADropIsReadInItsOwnRead) {
  Pipe stalled, dropped;
  stalled.put("part of a text");
  fenra::read_selection(app.clipboard, stalled.give_reader());
  // A drop meanwhile is read beside the selection, not in its place.
  fenra::read_drop(app.clipboard, dropped.give_reader());
  EXPECT_FALSE(stalled.reader_gone());
  dropped.put("file:///tmp/x\r\n");
  dropped.close_writer();
  ASSERT_TRUE(turn_until(*loop, [&] { return loop->source_count() == 0; }));
  EXPECT_TRUE(stalled.reader_gone());
  EXPECT_EQ(app.clipboard.text, "");
}

}  // namespace
