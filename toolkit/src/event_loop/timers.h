#pragma once
// The clock a run reads and the timers it keeps on the loop.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace fenra {

class EventLoop;

struct Timers {
  EventLoop* loop = nullptr;  // lets handlers register timers (key and button repeat)
  // The input clock; tests replace it.
  std::function<std::chrono::steady_clock::time_point()> now = [] {
    return std::chrono::steady_clock::now();
  };
  std::optional<std::uint64_t> button_repeat;  // event-loop token of the button-repeat timer
  // Event-loop token of the timer that gives idle buffers' memory back.
  std::optional<std::uint64_t> buffer_trim;
};

}  // namespace fenra
