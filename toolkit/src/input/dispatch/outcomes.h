#pragma once
// The shared model of pointer and touch dispatch: what one motion or one release yields, and
// how those results queue messages, mark surfaces for redraw and set the view's dirty flags.

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "input/input_context.h"

namespace fenra {

struct GestureParams {
  float up_fraction = 0.6f;
  float down_fraction = 0.15f;
  float top_zone_fraction = 1.0f;
  float horizontal_fraction = 0.5f;
  float pull_fraction = 0.25f;
  std::uint32_t width = 0;   // buffer pixels
  std::uint32_t height = 0;  // buffer pixels
};

struct MotionOutcome {
  struct Nothing {};
  struct DragMoved {
    float x = 0, y = 0;
  };
  struct MessageOut {
    Message message;
  };
  struct Scrolled {};
  struct Pull {
    float progress = 0;
  };
  struct EdgeSwipe {
    std::uint32_t up_active = 0;
    float up_progress = 0;
    std::uint32_t down_active = 0;
    float down_progress = 0;
    std::uint32_t horizontal_active = 0;
    float horizontal_progress = 0;
  };
  std::variant<Nothing, DragMoved, MessageOut, Scrolled, Pull, EdgeSwipe> v = Nothing{};
};

struct ReleaseEffect {
  struct DragEnded {
    float x = 0, y = 0;
  };
  struct SwipeLeft {};
  struct SwipeRight {};
  struct SwipeUp {};
  struct SwipeDown {};
  struct PullReleased {
    bool triggered = false;
  };
  struct HorizontalSwipeCancelled {};
  struct VerticalSwipeCancelled {};
  struct MessageOut {
    Message message;
  };
  struct TapOutside {};
  std::variant<DragEnded, SwipeLeft, SwipeRight, SwipeUp, SwipeDown, PullReleased,
               HorizontalSwipeCancelled, VerticalSwipeCancelled, MessageOut, TapOutside>
      v;
};

// The region on top at (x, y): the last one in the list whose rectangle holds the point,
// edges included.
const HitRegion* topmost_region(const std::vector<HitRegion>& regions, float x, float y);
// The first region in list order carrying the key; its interaction is the one acted on.
const HitRegion* region_with_key(const std::vector<HitRegion>& regions, std::uint64_t key);
bool rect_contains(const Rect& r, float x, float y);

bool any_drag(const SurfaceRecords& surfaces);

GestureParams gesture_params(const SurfaceRecords& surfaces, SurfaceId id);
void apply_motion_outcome(InputContext& ctx, SurfaceId surface, MotionOutcome outcome);
void apply_release_effects(InputContext& ctx, SurfaceId surface,
                           std::vector<ReleaseEffect> effects);
void reset_press_state(SurfaceState& surface);

}  // namespace fenra
