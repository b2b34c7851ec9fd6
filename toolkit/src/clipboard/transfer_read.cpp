#include "clipboard/transfer_read.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "event_loop/loop.h"
#include "fenra/utf8.h"

namespace fenra {

namespace {

using Clock = std::chrono::steady_clock;

// What one turn of the loop reads at most, so that a fast writer cannot hold up a frame.
constexpr std::size_t kReadPerTurn = 1 << 20;

}  // namespace

struct TransferRead::State {
  EventLoop* loop = nullptr;
  int fd = -1;
  Done done;
  ReadOptions options;
  TransferBytes bytes;
  std::size_t count = 0;
  Clock::time_point last_progress;
  std::optional<SourceToken> readable;
  std::optional<SourceToken> watchdog;
  bool finished = false;
};

namespace {

using State = TransferRead::State;

// Ends the read: its sources go (the watchdog unless it is the caller, which ends itself by
// returning no deadline) and its pipe is closed; then, when it ended by itself, its owner hears
// how.
void finish(State& s, std::optional<ReadEnd> end, bool from_watchdog = false) {
  if (s.finished) return;
  s.finished = true;
  if (s.readable) s.loop->remove(*s.readable);
  if (s.watchdog && !from_watchdog) s.loop->remove(*s.watchdog);
  s.readable.reset();
  s.watchdog.reset();
  ::close(s.fd);
  s.fd = -1;
  auto done = std::move(s.done);
  s.done = nullptr;
  if (end && done) done(ReadOutcome{*end, std::move(s.bytes), s.count});
  s.bytes = TransferBytes();
}

void on_readable(State& s, bool from_watchdog = false) {
  TransferBytes* keep = s.options.keep ? &s.bytes : nullptr;
  const std::size_t before = s.count;
  ReadStep step = ReadStep::Progress;
  while (step == ReadStep::Progress && s.count - before < kReadPerTurn)
    step = read_some(s.fd, keep, s.count, s.options.max_bytes);
  if (s.count != before) s.last_progress = Clock::now();
  if (step == ReadStep::End) finish(s, ReadEnd::Finished, from_watchdog);
  if (step == ReadStep::Failed) finish(s, ReadEnd::Failed, from_watchdog);
}

}  // namespace

TransferBytes::~TransferBytes() {
  if (data_) ::munmap(data_, capacity_);
}

TransferBytes::TransferBytes(TransferBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

TransferBytes& TransferBytes::operator=(TransferBytes&& other) noexcept {
  if (this != &other) {
    if (data_) ::munmap(data_, capacity_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

char* TransferBytes::room(std::size_t capacity) {
  if (!data_) {
    if (capacity == 0) return nullptr;
    void* p = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    data_ = static_cast<char*>(p);
    capacity_ = capacity;
  }
  return data_ + size_;
}

ReadStep read_some(int fd, TransferBytes* keep, std::size_t& count, std::size_t max) {
  // Bytes nobody keeps pass through here.
  char scratch[65536];
  for (;;) {
    if (count >= max) return ReadStep::End;
    std::size_t want = max - count;
    char* into = scratch;
    if (keep) {
      into = keep->room(max);
      if (!into) return ReadStep::Failed;
    } else {
      want = std::min(want, sizeof scratch);
    }
    const ssize_t n = ::read(fd, into, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return ReadStep::Blocked;
    if (n < 0) return ReadStep::Failed;
    if (n == 0) return ReadStep::End;
    if (keep) keep->grew(static_cast<std::size_t>(n));
    count += static_cast<std::size_t>(n);
    return count >= max ? ReadStep::End : ReadStep::Progress;
  }
}

std::string TransferBytes::move_out() {
  std::string out;
  out.reserve(size_);
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  constexpr std::size_t kPiece = 1 << 20;
  for (std::size_t at = 0; at < size_;) {
    const std::size_t n = std::min(kPiece, size_ - at);
    out.append(data_ + at, n);
    at += n;
    // The whole pages copied so far are dropped at once, not when the rest is done.
    ::madvise(data_, at / page * page, MADV_DONTNEED);
  }
  *this = TransferBytes();
  return out;
}

std::string transfer_text(TransferBytes bytes) {
  if (!valid_utf8(bytes.view())) return {};
  return bytes.move_out();
}

TransferRead::~TransferRead() {
  end();
}

void TransferRead::end() {
  if (!state_) return;
  auto s = std::move(state_);
  finish(*s, std::nullopt);
}

bool TransferRead::reading() const {
  return state_ && !state_->finished;
}

void TransferRead::start(EventLoop* loop, int fd, Done done, ReadOptions options) {
  end();
  const int flags = ::fcntl(fd, F_GETFL);
  if (!loop || flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    ::close(fd);
    return;
  }
  auto s = std::make_shared<State>();
  s->loop = loop;
  s->fd = fd;
  s->done = std::move(done);
  s->options = options;
  s->last_progress = Clock::now();
  auto readable = loop->add_fd(fd, [s]() -> SourceResult {
    auto keep = s;  // finishing removes this source together with this callback
    on_readable(*keep);
    return Unit{};
  });
  if (!readable) {
    ::close(fd);
    return;
  }
  s->readable = *readable;
  const auto limit = options.stall_limit;
  auto watchdog =
      loop->add_timer(s->last_progress + limit, [s, limit]() -> std::optional<Clock::time_point> {
        auto keep = s;
        if (keep->finished) return std::nullopt;
        // The watchdog can come due in the same turn as the pipe, or while this program was
        // too busy to turn the loop at all: bytes waiting in the pipe are progress the writer
        // made, and are taken before the writer is judged.
        on_readable(*keep, true);
        if (keep->finished) return std::nullopt;
        if (transfer_stalled(keep->last_progress, Clock::now(), limit)) {
          finish(*keep, ReadEnd::Stalled, true);
          return std::nullopt;
        }
        return keep->last_progress + limit;
      });
  if (!watchdog) {
    // Without the watchdog a silent peer would keep its pipe for ever.
    finish(*s, std::nullopt);
    return;
  }
  s->watchdog = *watchdog;
  state_ = std::move(s);
}

}  // namespace fenra
