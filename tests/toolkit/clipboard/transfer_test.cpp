// Reading and writing clipboard transfer pipes, and the type chosen for drops.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include "event_loop/clipboard.h"

namespace {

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
  auto [tx, rx] = fenra::make_channel<std::string>();
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  ASSERT_EQ(::write(fds[1], "abc", 3), 3);
  ::close(fds[1]);
  fenra::data_offer_reader(fds[0], tx);
  EXPECT_EQ(rx.try_recv(), std::optional<std::string>("abc"));

  auto [tx2, rx2] = fenra::make_channel<std::string>();
  { auto gone = std::move(rx2); }
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  ::close(fds[1]);
  fenra::data_offer_reader(fds[0], tx2);  // must neither block nor fail
}

TEST(TransferWriting, WritesEverythingAndSurvivesAReaderThatLeft) {
  std::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  const std::string text(300000, 'x');  // more than a pipe holds at once
  std::string got;
  std::thread reader([&] { got = fenra::read_transfer(fds[0]); });
  fenra::write_transfer(fds[1], text);
  reader.join();
  EXPECT_EQ(got, text);

  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  ::close(fds[0]);
  fenra::write_transfer(fds[1], text);      // fails with EPIPE and ends the transfer
  EXPECT_EQ(::fcntl(fds[1], F_GETFD), -1);  // closed
}

}  // namespace
