#pragma once
// Reading another client's transfer pipe without ever waiting on it: the bytes are taken
// through the event loop as the peer writes them, a peer that stops writing is given up after
// a while, and a read can be ended at any moment, its pipe closed at once. No thread is ever
// left blocked on a peer.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "clipboard/clipboard_transfer.h"

namespace fenra {

class EventLoop;

// Transfers stop here so that a huge offer cannot exhaust memory: the bytes beyond are not read.
inline constexpr std::size_t kMaxTransferBytes = 16777216;

// How a read ended by itself.
enum class ReadEnd {
  Finished,  // the writer closed its end, or the byte limit was reached
  Failed,    // the pipe broke
  Stalled,   // nothing came for the stall limit
};

enum class ReadStep {
  Progress,  // some bytes came, more may follow
  Blocked,   // nothing to read now; wait until the pipe has more
  End,       // the writer closed its end, or the limit is reached
  Failed,    // the pipe broke
};

// The bytes of a read, in room mapped for a whole transfer at its first byte: only the pages
// they land on take memory, the text never moves as it grows, and all of it goes back to the
// system at once when the bytes go.
class TransferBytes {
 public:
  TransferBytes() = default;
  ~TransferBytes();
  TransferBytes(TransferBytes&& other) noexcept;
  TransferBytes& operator=(TransferBytes&& other) noexcept;

  std::string_view view() const { return {data_, size_}; }
  std::size_t size() const { return size_; }
  // Where the next bytes go, with room up to `capacity` bytes in all (mapped on first use);
  // none when the room cannot be had.
  char* room(std::size_t capacity);
  void grew(std::size_t n) { size_ += n; }
  // The bytes as a string, their room given back piece by piece as they are copied, so that
  // the two are never held whole together; this is left empty.
  std::string move_out();

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

struct ReadOptions {
  bool keep = true;  // false: the bytes are read and dropped (content nobody uses)
  std::size_t max_bytes = kMaxTransferBytes;
  std::chrono::milliseconds stall_limit = kTransferStallLimit;
};

struct ReadOutcome {
  ReadEnd end = ReadEnd::Finished;
  TransferBytes bytes;    // what was read, when kept
  std::size_t count = 0;  // bytes read, kept or not
};

// One non-blocking read of what the pipe holds, up to `max` bytes in all: `count` advances and
// the bytes are added to `keep` unless it is null. Interrupted reads are retried.
ReadStep read_some(int fd, TransferBytes* keep, std::size_t& count, std::size_t max);

// The text a read gives: its bytes when they are valid UTF-8, else the empty text.
std::string transfer_text(TransferBytes bytes);

// At most one read at a time: starting one ends the one before.
class TransferRead {
 public:
  using Done = std::function<void(ReadOutcome)>;
  TransferRead() = default;
  ~TransferRead();
  TransferRead(const TransferRead&) = delete;
  TransferRead& operator=(const TransferRead&) = delete;

  // Ends the read under way and reads `fd` (taken over, always closed in the end) through
  // `loop` as the peer writes; `done` is called on the loop's thread once the read ends by
  // itself, never after `end`. Without a loop nothing is read and the pipe is closed.
  void start(EventLoop* loop, int fd, Done done, ReadOptions options = {});
  // Ends the read under way, if any, without its `done`: its pipe is closed now.
  void end();
  bool reading() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace fenra
