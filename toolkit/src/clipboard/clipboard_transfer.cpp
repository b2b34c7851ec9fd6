#include "clipboard/clipboard_transfer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "event_loop/loop.h"

namespace fenra {

namespace {

using Clock = std::chrono::steady_clock;

struct Transfer {
  EventLoop* loop = nullptr;
  std::shared_ptr<const std::string> text;
  std::size_t done = 0;
  Clock::time_point last_progress;
  std::optional<SourceToken> writable;  // owns the fd
  std::optional<SourceToken> watchdog;
  bool finished = false;
};

// Ends the transfer: the writable source goes (closing the fd); the watchdog goes unless it is
// the caller, which ends itself by returning no deadline.
void finish(Transfer& t, bool from_watchdog) {
  if (t.finished) return;
  t.finished = true;
  if (t.writable) t.loop->remove(*t.writable);
  if (t.watchdog && !from_watchdog) t.loop->remove(*t.watchdog);
  t.writable.reset();
  t.watchdog.reset();
}

}  // namespace

WriteStep write_some(int fd, std::string_view text, std::size_t& done) {
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return WriteStep::Blocked;
    if (n <= 0) return WriteStep::Failed;
    done += static_cast<std::size_t>(n);
    return done < text.size() ? WriteStep::Progress : WriteStep::Done;
  }
  return WriteStep::Done;
}

bool transfer_stalled(Clock::time_point last_progress, Clock::time_point now,
                      std::chrono::milliseconds limit) {
  return now >= last_progress && now - last_progress >= limit;
}

void start_transfer(EventLoop* loop, int fd, std::shared_ptr<const std::string> text,
                    std::chrono::milliseconds stall_limit) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    ::close(fd);
    return;
  }
  auto t = std::make_shared<Transfer>();
  t->loop = loop;
  t->text = text ? std::move(text) : std::make_shared<const std::string>();
  t->last_progress = Clock::now();
  // Most transfers fit in the pipe at once and need no source at all.
  WriteStep first = write_some(fd, *t->text, t->done);
  while (first == WriteStep::Progress) first = write_some(fd, *t->text, t->done);
  if (first != WriteStep::Blocked || !loop) {
    ::close(fd);
    return;
  }
  auto writable = loop->add_writable_fd(fd, [t, fd]() -> SourceResult {
    auto keep = t;  // finishing removes this source together with this callback
    WriteStep step = write_some(fd, *keep->text, keep->done);
    while (step == WriteStep::Progress) {
      keep->last_progress = Clock::now();
      step = write_some(fd, *keep->text, keep->done);
    }
    if (step == WriteStep::Done || step == WriteStep::Failed) finish(*keep, false);
    return Unit{};
  });
  if (!writable) return;  // the loop closed the fd
  t->writable = *writable;
  auto watchdog = loop->add_timer(
      t->last_progress + stall_limit, [t, stall_limit]() -> std::optional<Clock::time_point> {
        auto keep = t;
        if (keep->finished) return std::nullopt;
        if (transfer_stalled(keep->last_progress, Clock::now(), stall_limit)) {
          finish(*keep, true);
          return std::nullopt;
        }
        return keep->last_progress + stall_limit;
      });
  if (!watchdog) {
    // Without the watchdog a silent peer would keep its pipe for ever.
    finish(*t, false);
    return;
  }
  t->watchdog = *watchdog;
}

}  // namespace fenra
