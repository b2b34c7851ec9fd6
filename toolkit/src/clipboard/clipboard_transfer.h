#pragma once
// Serving our clipboard to another client without ever waiting on it: the text is written
// through the event loop as the peer's pipe takes it, and a peer that stops reading is given
// up after a while instead of holding the whole program.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace fenra {

class EventLoop;

// A peer that takes no byte for this long is dropped and its pipe closed.
inline constexpr std::chrono::milliseconds kTransferStallLimit{2000};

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

// Writes `text` to `fd` (which is taken over and always closed in the end) without blocking:
// what the pipe takes now goes at once, the rest whenever the loop sees it writable. Without
// a loop only what fits at once is written. A peer that takes nothing for `stall_limit` is
// dropped.
void start_transfer(EventLoop* loop, int fd, std::shared_ptr<const std::string> text,
                    std::chrono::milliseconds stall_limit = kTransferStallLimit);

}  // namespace fenra
