// Writing clipboard transfer pipes, and the type chosen for drops.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include "clipboard/clipboard.h"
#include "clipboard/clipboard_transfer.h"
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

// Everything a pipe gives until its writer closes it, as a careful peer reads it; closes `fd`.
std::string read_all(int fd) {
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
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
  std::thread reader([&] { got = read_all(fds[0]); });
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
