#pragma once
// Gesture recognition: the three phases of one press (begin, each motion, release) classified
// into taps, slider drags, scrolling with a slop, pulls past the top, whole-surface swipes and
// drags.

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "input/dispatch/outcomes.h"

namespace fenra {

using ScrollOffsets = std::map<std::uint64_t, std::pair<float, float>>;

struct PressBegin {
  std::optional<std::uint64_t> pressed;
  Message message;  // a slider's change message for the press point
};

// The clamped position of a point on a slider region.
float slider_position(const HitRegion& region, const Interaction::Slider& slider, float x, float y);

PressBegin begin_press(PressState& state, const std::vector<HitRegion>& regions,
                       const std::vector<ScrollRegion>& scroll_areas, float x, float y,
                       Instant now);
MotionOutcome classify_motion(PressState& state, const std::vector<HitRegion>& regions,
                              ScrollOffsets& scroll_offsets, const GestureParams& params,
                              bool any_drag, float x, float y);
std::vector<ReleaseEffect> classify_release(PressState& state,
                                            const std::vector<HitRegion>& regions,
                                            const GestureParams& params, bool any_drag, float x,
                                            float y);

}  // namespace fenra
