#pragma once
// Touch: one touch per surface (the primary) drives presses, gestures, taps and double taps;
// the other touches are only tracked by position.

#include <cstdint>
#include <variant>
#include <vector>

#include "input/input_context.h"

namespace fenra {

struct TouchEvent {
  struct Down {
    std::int32_t id = 0;
    // None: a per-output surface, which starts no press.
    std::optional<SurfaceId> surface;
    double x = 0, y = 0;  // surface-local
    std::uint32_t serial = 0;
  };
  struct Up {
    std::int32_t id = 0;
  };
  struct Motion {
    std::int32_t id = 0;
    double x = 0, y = 0;
  };
  struct Cancel {};
  std::variant<Down, Up, Motion, Cancel> v;
};

void touch_frame(InputContext& ctx, std::vector<TouchEvent> events);
// Returns every surface's press to idle and forgets every touch; true when some touch state
// was left over.
bool reset_touch_state(InputContext& ctx);

}  // namespace fenra
