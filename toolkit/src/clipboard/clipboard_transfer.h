#pragma once
// Serving our clipboard to other clients without ever waiting on them: the text is written
// through the event loop as each peer's pipe takes it, a peer that stops reading is given up
// after a while instead of holding the whole program, and only a few writes wait at once, so
// that no peer, however often it asks, can take the program's descriptors.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenra {

class EventLoop;

// A peer that takes no byte for this long is dropped and its pipe closed.
inline constexpr std::chrono::milliseconds kTransferStallLimit{2000};

// Writes that wait on their peers at once. A paste asks once, and the readers a desktop runs
// together (the pasting application, a clipboard manager, a bridge to X clients) are a few;
// each waiting write holds one descriptor, so this is what a peer that asks without end can
// make us hold, together with the one watchdog timer.
inline constexpr std::size_t kMaxTransferWrites = 8;

enum class WriteStep {
  Progress,  // some bytes went out, more remain
  Blocked,   // the pipe is full; wait until it drains
  Done,      // everything is written
  Failed,    // the peer went away or the pipe broke
};

// One non-blocking write of what is left of `text` after `done` bytes; advances `done`.
// Interrupted writes are retried.
WriteStep write_some(int fd, std::string_view text, std::size_t& done);

// Whether a transfer whose last progress was at `last_progress` has stalled at `now`.
bool transfer_stalled(std::chrono::steady_clock::time_point last_progress,
                      std::chrono::steady_clock::time_point now,
                      std::chrono::milliseconds limit = kTransferStallLimit);

// The writes of our clipboard under way, through one loop for the set's whole life. A write
// that fits its pipe at once is done at once and holds nothing; one that must wait holds its
// pipe until the peer has taken everything, goes away, or takes nothing for the stall limit.
// All of them are watched by one timer, there only while a write waits.
class TransferWrites {
 public:
  using Clock = std::chrono::steady_clock;

  TransferWrites() = default;
  ~TransferWrites();
  TransferWrites(const TransferWrites&) = delete;
  TransferWrites& operator=(const TransferWrites&) = delete;

  // Writes `text` to `fd` (taken over, always closed in the end) without blocking: what the
  // pipe takes now goes at once, the rest whenever the loop sees it writable. With
  // kMaxTransferWrites already waiting the oldest of them is ended, so that a newcomer is
  // served however often another peer asks. Every write waiting is judged by the latest
  // `stall_limit`. Without a loop only what fits at once is written.
  void start(EventLoop* loop, int fd, std::shared_ptr<const std::string> text,
             std::chrono::milliseconds stall_limit = kTransferStallLimit);
  // Ends every write under way; their pipes are closed now.
  void end_all();
  // The writes waiting on their peers.
  std::size_t waiting() const { return writes_.size(); }

 private:
  struct Write {
    std::uint64_t id = 0;
    std::uint64_t token = 0;  // the loop's writable source, which owns the fd
    int fd = -1;
    std::shared_ptr<const std::string> text;
    std::size_t done = 0;
    Clock::time_point last_progress;
  };

  void on_writable(std::uint64_t id);
  std::optional<Clock::time_point> on_watchdog();
  // Writes what the pipe takes now, noting progress; the step it stopped at.
  static WriteStep pump(Write& w);
  void end(std::size_t index);
  // The watchdog goes once nothing is left for it to watch.
  void drop_idle_watchdog();
  std::optional<Clock::time_point> next_deadline() const;

  EventLoop* loop_ = nullptr;
  std::chrono::milliseconds limit_ = kTransferStallLimit;
  std::vector<Write> writes_;  // oldest first, at most kMaxTransferWrites
  std::optional<std::uint64_t> watchdog_;
  std::uint64_t next_id_ = 0;
};

}  // namespace fenra
