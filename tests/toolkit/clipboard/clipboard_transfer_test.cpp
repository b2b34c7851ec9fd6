// Reading and writing clipboard transfer pipes, and the type chosen for drops.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "clipboard/clipboard.h"
#include "clipboard/clipboard_transfer.h"
#include "app_state/app_data.h"
#include "input/serials.h"
#include "event_loop/loop.h"

namespace {

using namespace std::chrono_literals;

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

// Feeds `content` into a pipe from another thread and reads it as the toolkit does.
std::string through_pipe(const std::string& content) {
  int fds[2];
  EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  std::thread writer([fd = fds[1], &content] {
    std::size_t done = 0;
    while (done < content.size()) {
      ssize_t n = ::write(fd, content.data() + done, content.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  std::string got = fenra::read_transfer(fds[0]);
  writer.join();
  return got;
}

TEST(TransferReading, KeepsValidTextUpToTheLimit) {
  std::signal(SIGPIPE, SIG_IGN);  // the writer is cut off at the limit
  const std::string big(fenra::kMaxTransferBytes + 100, 'a');
  std::string cut_char(fenra::kMaxTransferBytes - 1, 'a');
  cut_char += "\xC3\xA9";  // é split by the limit
  struct Case {
    std::string content;
    std::string want;
  } cases[] = {
      {"héllo", "héllo"},     {"", ""},
      {"bad \xff bytes", ""}, {big, std::string(fenra::kMaxTransferBytes, 'a')},
      {cut_char, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(through_pipe(c.content), c.want) << c.content.size();
}

TEST(TransferReading, ReaderSendsItsTextAndDropsItWhenTheLoopHasGone) {
  auto [tx, rx] = fenra::loop_channel<fenra::SelectionText>();
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  ASSERT_EQ(::write(fds[1], "abc", 3), 3);
  ::close(fds[1]);
  fenra::data_offer_reader(fds[0], 4, tx);
  auto got = rx.try_recv();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->epoch, 4u);
  EXPECT_EQ(got->text, "abc");

  auto [tx2, rx2] = fenra::loop_channel<fenra::SelectionText>();
  { auto gone = std::move(rx2); }
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  ::close(fds[1]);
  fenra::data_offer_reader(fds[0], 1, tx2);  // must neither block nor fail
}

TEST(SelectionReading, AReadFinishingAfterALaterCopyDoesNotReplaceIt) {
  // Another application's selection is being read when the user copies in our field.
  fenra::AppData app;
  app.clipboard.text = "before";
  const std::uint64_t theirs = ++app.clipboard.data_device.selection_epoch;
  app.clipboard.text = "ours";
  fenra::offer_clipboard(
      app.clipboard,
      fenra::selection_serial(
          app.input));  // no compositor here: only the clipboard and its epoch change
  fenra::take_selection_text(app.clipboard, {theirs, "theirs"});
  EXPECT_EQ(app.clipboard.text, "ours");
  // A read for the selection as it stands is taken.
  fenra::take_selection_text(app.clipboard, {app.clipboard.data_device.selection_epoch, "current"});
  EXPECT_EQ(app.clipboard.text, "current");
}

// Turns the loop until `done` says so or `limit` passes; false on timeout.
template <typename Done>
bool turn_until(fenra::EventLoop& loop, Done done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    EXPECT_TRUE(loop.dispatch(std::chrono::milliseconds(50)));
  }
  return true;
}

bool is_closed(int fd) {
  return ::fcntl(fd, F_GETFD) == -1;
}

TEST(TransferWriting, AReaderGetsEverythingWhileTheLoopGoesOnTurning) {
  std::signal(SIGPIPE, SIG_IGN);
  auto loop = fenra::EventLoop::create();
  ASSERT_TRUE(loop);
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  auto text = std::make_shared<const std::string>(300000, 'x');  // more than a pipe holds
  fenra::start_transfer(loop->get(), fds[1], text);
  // The writer did not wait for the reader: the loop holds the rest.
  EXPECT_EQ((*loop)->source_count(), 2u);
  std::string got;
  std::thread reader([&] { got = fenra::read_transfer(fds[0]); });
  EXPECT_TRUE(turn_until(
      **loop, [&] { return (*loop)->source_count() == 0; }, 5000ms));
  reader.join();
  EXPECT_EQ(got, *text);
}

TEST(TransferWriting, APeerThatLeavesOrNeverReadsIsDroppedAndItsPipeClosed) {
  std::signal(SIGPIPE, SIG_IGN);
  auto loop = fenra::EventLoop::create();
  ASSERT_TRUE(loop);
  auto text = std::make_shared<const std::string>(300000, 'x');

  int left[2];
  ASSERT_EQ(::pipe2(left, O_CLOEXEC), 0);
  ::close(left[0]);
  fenra::start_transfer(loop->get(), left[1], text);  // EPIPE at once
  EXPECT_TRUE(is_closed(left[1]));
  EXPECT_EQ((*loop)->source_count(), 0u);

  int silent[2];
  ASSERT_EQ(::pipe2(silent, O_CLOEXEC), 0);
  // A short stall limit in place of the program's: the watchdog keeps whichever it is given.
  constexpr auto kStallLimit = 150ms;
  const auto started = std::chrono::steady_clock::now();
  fenra::start_transfer(loop->get(), silent[1], text, kStallLimit);
  EXPECT_EQ((*loop)->source_count(), 2u);
  // A reader that never reads: the watchdog gives it up.
  EXPECT_TRUE(turn_until(
      **loop, [&] { return (*loop)->source_count() == 0; }, 5000ms));
  EXPECT_GE(std::chrono::steady_clock::now() - started, kStallLimit);
  EXPECT_TRUE(is_closed(silent[1]));
  ::close(silent[0]);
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
