#pragma once
// Held repeat buttons: the message goes out at the press, again after the keyboard's repeat
// delay and then every 120 ms while the press lasts.

#include <cstdint>
#include <optional>

#include "input/input_context.h"

namespace fenra {

inline constexpr auto kButtonRepeatInterval = std::chrono::milliseconds(120);

struct ButtonRepeat {
  SurfaceId surface;
  std::uint64_t key = 0;
  std::chrono::milliseconds interval = kButtonRepeatInterval;
};

// Starts the repeat timer (first deadline now + delay); with no event loop, or one that
// refuses the source, no repeat runs.
void start_button_repeat(InputContext& ctx, SurfaceId surface, std::uint64_t key);
// One tick: queues the message again and gives the next deadline, or none when the repeat
// ends (its region or message is gone, or its overlay was closed meanwhile).
std::optional<Instant> button_repeat_tick(InputContext& ctx, const ButtonRepeat& repeat);
void stop_button_repeat(Timers& timers);

}  // namespace fenra
