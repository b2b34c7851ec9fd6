/*
 * Implements which keys repeat, their timing, how a release is matched to the repeating key, and
 * adding timers on the event loop.
 */
#include "input/keyboard/repeat.h"

#include <algorithm>

#include "input/keyboard/key_event.h"

namespace fenra {

bool key_repeats(std::uint32_t sym) {
  return sym != keysym::kTab && sym != keysym::kIsoLeftTab && sym != keysym::kEscape;
}

std::chrono::milliseconds repeat_interval(std::uint32_t rate) {
  if (rate == 0) return std::chrono::milliseconds(33);
  // Integer division: a rate of 25 gives 40 ms, and 2000 gives 0, raised to 1 ms.
  return std::chrono::milliseconds(std::max<std::uint32_t>(1000 / rate, 1));
}

std::chrono::milliseconds repeat_delay(std::uint32_t delay) {
  return std::chrono::milliseconds(delay == 0 ? 500 : delay);
}

bool releases_repeat(const KeyEvent& repeating, const KeyEvent& released) {
  // When either event has a key code, codes alone decide, so a code of 0 on only one side never
  // matches.
  if (repeating.raw_code != 0 || released.raw_code != 0)
    return repeating.raw_code == released.raw_code;
  return repeating.keysym == released.keysym;
}

std::optional<SourceToken> LoopTimerHost::add(RepeatClock::time_point first,
                                              EventLoop::TimerCallback on_fire) {
  auto r = loop_.add_timer(first, std::move(on_fire));
  // A loop that cannot add the timer yields nullopt, and no repeat is recorded.
  if (!r) return std::nullopt;
  return *r;
}

}  // namespace fenra
