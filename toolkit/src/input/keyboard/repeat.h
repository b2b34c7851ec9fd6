#pragma once
// Timing of held keys: which keys repeat, the interval from the compositor's rate and the delay
// before the first repetition, and the timer host the repetition is scheduled on.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "event_loop/loop.h"

namespace fenra {

using RepeatClock = std::chrono::steady_clock;

// Tab, ISO_Left_Tab and Escape act once however long they are held.
bool key_repeats(std::uint32_t keysym);
// 33 ms without a rate; otherwise 1000 / rate ms (integer division), at least 1 ms.
std::chrono::milliseconds repeat_interval(std::uint32_t rate);
// The compositor's delay, or 500 ms when it gave none.
std::chrono::milliseconds repeat_delay(std::uint32_t delay);

struct KeyEvent;
// Whether releasing `released` ends the repeat of `repeating`: the same physical key, whatever
// the modifiers did in between. Events without a key code (made up by tests or helpers) fall
// back to the keysym.
bool releases_repeat(const KeyEvent& repeating, const KeyEvent& released);

// Where repeat timers live: the event loop in a run, a fake clock in tests.
class TimerHost {
 public:
  virtual ~TimerHost() = default;
  virtual RepeatClock::time_point now() = 0;
  virtual std::optional<SourceToken> add(RepeatClock::time_point first,
                                         EventLoop::TimerCallback on_fire) = 0;
  virtual void remove(SourceToken token) = 0;
};

// The host over an event loop (which must outlive it).
class LoopTimerHost final : public TimerHost {
 public:
  explicit LoopTimerHost(EventLoop& loop) : loop_(loop) {}
  RepeatClock::time_point now() override { return RepeatClock::now(); }
  std::optional<SourceToken> add(RepeatClock::time_point first,
                                 EventLoop::TimerCallback on_fire) override;
  void remove(SourceToken token) override { loop_.remove(token); }

 private:
  EventLoop& loop_;
};

}  // namespace fenra
