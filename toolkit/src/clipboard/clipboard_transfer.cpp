#include "clipboard/clipboard_transfer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "event_loop/loop.h"

namespace fenra {

using Clock = TransferWrites::Clock;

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

TransferWrites::~TransferWrites() {
  end_all();
}

void TransferWrites::start(EventLoop* loop, int fd, std::shared_ptr<const std::string> text,
                           std::chrono::milliseconds stall_limit) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    ::close(fd);
    return;
  }
  Write w;
  w.fd = fd;
  w.text = text ? std::move(text) : std::make_shared<const std::string>();
  w.last_progress = Clock::now();
  // Most transfers fit in the pipe at once and need no source at all.
  if (pump(w) != WriteStep::Blocked || !loop) {
    ::close(fd);
    return;
  }
  loop_ = loop;
  limit_ = stall_limit;
  // The writes that waited longest make room: a peer asking without end pushes out its own
  // asks, while one that reads is done long before its write becomes the oldest.
  if (writes_.size() >= kMaxTransferWrites) end(0);
  w.id = ++next_id_;
  auto writable = loop->add_writable_fd(fd, [this, id = w.id]() -> SourceResult {
    on_writable(id);
    return Unit{};
  });
  if (!writable) {
    // The loop closed the fd.
    drop_idle_watchdog();
    return;
  }
  w.token = *writable;
  writes_.push_back(std::move(w));
  if (watchdog_) return;
  auto watchdog = loop->add_timer(*next_deadline(), [this] { return on_watchdog(); });
  if (!watchdog) {
    // Without the watchdog a silent peer would keep its pipe for ever; it had nothing to watch
    // until now, so this write is the only one.
    end_all();
    return;
  }
  watchdog_ = *watchdog;
}

void TransferWrites::end_all() {
  for (const auto& w : writes_) loop_->remove(w.token);
  writes_.clear();
  drop_idle_watchdog();
}

WriteStep TransferWrites::pump(Write& w) {
  const std::size_t before = w.done;
  WriteStep step = write_some(w.fd, *w.text, w.done);
  while (step == WriteStep::Progress) step = write_some(w.fd, *w.text, w.done);
  if (w.done != before) w.last_progress = Clock::now();
  return step;
}

void TransferWrites::on_writable(std::uint64_t id) {
  auto it =
      std::find_if(writes_.begin(), writes_.end(), [id](const Write& w) { return w.id == id; });
  if (it == writes_.end()) return;
  const WriteStep step = pump(*it);
  if (step == WriteStep::Blocked) return;
  // This removes the source whose callback runs now; nothing of the callback is used after.
  end(static_cast<std::size_t>(it - writes_.begin()));
  drop_idle_watchdog();
}

std::optional<Clock::time_point> TransferWrites::on_watchdog() {
  for (std::size_t i = writes_.size(); i-- > 0;) {
    // The watchdog can come due in the same turn as a pipe, or while this program was too busy
    // to turn the loop at all: what a peer took meanwhile is progress, and is written before
    // the peer is judged.
    const WriteStep step = pump(writes_[i]);
    if (step != WriteStep::Blocked ||
        transfer_stalled(writes_[i].last_progress, Clock::now(), limit_))
      end(i);
  }
  const auto next = next_deadline();
  // With no deadline the loop removes this timer as it returns.
  if (!next) watchdog_.reset();
  return next;
}

void TransferWrites::end(std::size_t index) {
  // Removing the source closes the fd.
  loop_->remove(writes_[index].token);
  writes_.erase(writes_.begin() + static_cast<std::ptrdiff_t>(index));
}

void TransferWrites::drop_idle_watchdog() {
  if (!writes_.empty() || !watchdog_) return;
  loop_->remove(*watchdog_);
  watchdog_.reset();
}

std::optional<Clock::time_point> TransferWrites::next_deadline() const {
  if (writes_.empty()) return std::nullopt;
  auto oldest = std::min_element(
      writes_.begin(), writes_.end(),
      [](const Write& a, const Write& b) { return a.last_progress < b.last_progress; });
  return oldest->last_progress + limit_;
}

}  // namespace fenra
