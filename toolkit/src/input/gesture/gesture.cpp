/*
 * Classifies one press through its phases over the caller's PressState. begin_press records the
 * pressed widget, the scroll areas under the point and the hold timing; classify_motion turns each
 * move into a drag, slider change, edge swipe, scroll or pull; classify_release copies the state,
 * clears it and returns the release effects. Swipes measure from the press point, as their path
 * never moves last_point, while scrolling measures from the previous event.
 */
#include "input/gesture/gesture.h"

#include <algorithm>
#include <cmath>

namespace fenra {

namespace {

// Movement in pixels before a scroll picks its target or a swipe locks its axis; a touch straying
// past the tolerance loses its hold.
constexpr float kSlop = 8.0f;
constexpr float kTouchTapTolerance = 6.0f;

Message call(const ValueCallback& cb, float v) {
  if (!cb || !*cb) return Message();
  return (*cb)(v);
}

void cancel_hold(PressState& s) {
  s.press_time.reset();
  s.tap_origin.reset();
  s.long_press_msg = Message();
  s.drag_msg = Message();
  s.text_field.reset();
}

}  // namespace

// A vertical slider reads 0 at the bottom; a horizontal one is offset by half the thumb so its
// centre follows the point: rect x 0, width 110, thumb 10 gives 0.5 at x 55.
float slider_position(const HitRegion& region, const Interaction::Slider& slider, float x,
                      float y) {
  const Rect& r = region.rect;
  float pos = slider.vertical
                  ? 1.0f - (y - r.y) / std::max(r.height, 1.0f)
                  : (x - (r.x + slider.thumb / 2)) / std::max(r.width - slider.thumb, 1.0f);
  return std::clamp(pos, 0.0f, 1.0f);
}

PressBegin begin_press(PressState& s, const std::vector<HitRegion>& regions,
                       const std::vector<ScrollRegion>& scroll_areas, float x, float y,
                       Instant now) {
  PressBegin out;
  const HitRegion* acted = nullptr;
  Message long_press, drag;
  // The topmost region names the pressed widget, but its behaviour comes from the first region
  // with that key.
  if (const HitRegion* top = topmost_region(regions, x, y)) {
    out.pressed = top->widget_index;
    acted = region_with_key(regions, top->widget_index);
    if (auto* tap = std::get_if<Interaction::Press>(&acted->interaction.kind)) {
      long_press = tap->second_message;
      drag = tap->third_message;
    }
  }
  s.last_point = Point{x, y};
  s.scrollables.clear();
  // Each scroll area under the point is a candidate in list order; the first stays the target
  // unless the first motion past the slop picks another.
  for (const auto& a : scroll_areas)
    if (rect_contains(a.rect, x, y))
      s.scrollables.emplace_back(a.widget_index, static_cast<std::uint8_t>(a.axis));
  if (!s.scrollables.empty()) {
    s.scroll_kind = s.scrollables.front().second;
    s.scroll_target = s.scrollables.front().first;
  } else {
    s.scroll_kind = kNoScrollTarget;
  }
  s.overscroll = 0;
  s.target_resolved = s.scrolled = s.horizontal_swipe = s.vertical_swipe_moved = false;
  s.drag_active = s.from_pointer = false;
  s.axis_lock = kAxisUndecided;
  s.pressed = out.pressed;
  s.target = out.pressed ? 1 : 0;
  bool text = acted && std::holds_alternative<Interaction::TextEdit>(acted->interaction.kind);
  s.text_field = text ? out.pressed : std::nullopt;
  // Hold timing starts only when a hold could promote something: a text field, a long-press
  // message or a drag message.
  if (text || long_press || drag) {
    s.press_time = now;
    s.tap_origin = Point{x, y};
  } else {
    s.press_time.reset();
    s.tap_origin.reset();
  }
  s.long_press_msg = std::move(long_press);
  s.drag_msg = std::move(drag);
  s.slider.reset();
  if (acted) {
    if (auto* sl = std::get_if<Interaction::Slider>(&acted->interaction.kind)) {
      s.slider = out.pressed;
      out.message = call(sl->on_change, slider_position(*acted, *sl, x, y));
    }
  }
  return out;
}

MotionOutcome classify_motion(PressState& s, const std::vector<HitRegion>& regions,
                              ScrollOffsets& offsets, const GestureParams& params, bool any_drag,
                              float x, float y) {
  if (s.drag_active || any_drag) return {MotionOutcome::DragMoved{x, y}};
  // A touch that strays more than 6 px from where it landed loses its long press, drag and text
  // hold; presses with from_pointer set keep them.
  if (!s.from_pointer && s.tap_origin &&
      std::hypot(x - s.tap_origin->first, y - s.tap_origin->second) > kTouchTapTolerance)
    cancel_hold(s);
  if (s.slider) {
    const HitRegion* r = region_with_key(regions, *s.slider);
    if (!r) return {};
    auto* sl = std::get_if<Interaction::Slider>(&r->interaction.kind);
    if (!sl) return {MotionOutcome::MessageOut{}};
    return {MotionOutcome::MessageOut{call(sl->on_change, slider_position(*r, *sl, x, y))}};
  }
  const float width = static_cast<float>(params.width);
  const float height = static_cast<float>(params.height);
  if (s.scroll_kind == kNoScrollTarget) {
    if (!s.last_point) return {};
    auto [x0, y0] = *s.last_point;
    float dx = x - x0, up = y0 - y;
    // The axis locks once either total movement passes the slop: 1 (horizontal) when sideways
    // beats upward, so dx 10 with up 3 locks horizontal.
    if (s.axis_lock == kAxisUndecided && std::max(std::fabs(dx), std::fabs(up)) > kSlop)
      s.axis_lock = std::fabs(up) < std::fabs(dx) ? 1 : 0;
    MotionOutcome::EdgeSwipe e;
    // Before a horizontal lock, up progress is the rise over up_fraction of the height (300 px on
    // 1000 with 0.6 is 0.5); downward counts only for presses in the top zone.
    if (s.axis_lock != 1 && params.height > 0) {
      if (up > 0) {
        e.up_active = 1;
        e.up_progress = std::max(up / (params.up_fraction * height), 0.0f);
        if (up > kSlop) s.vertical_swipe_moved = true;
      } else if (y0 <= params.top_zone_fraction * height) {
        e.down_active = 1;
        e.down_progress = std::max(-up / (params.down_fraction * height), 0.0f);
        if (std::fabs(up) > kSlop) s.vertical_swipe_moved = true;
      }
    }
    if (s.axis_lock == 1 && params.width > 0) {
      s.horizontal_swipe = true;
      e.horizontal_active = 1;
      e.horizontal_progress = dx / (params.horizontal_fraction * width);
    }
    if (!e.up_active && !e.down_active && !e.horizontal_active) return {};
    return {e};
  }
  if (!s.last_point) return {};
  float dx = x - s.last_point->first, dy = y - s.last_point->second;
  if (!s.target_resolved) {
    if (std::fabs(dx) <= kSlop && std::fabs(dy) <= kSlop) return {};
    bool horizontal = std::fabs(dx) > std::fabs(dy);
    // The first candidate whose axis fits the direction becomes the target: kind 1 scrolls on x, 0
    // on y and 2 on both; with no fit the provisional target stays.
    for (auto [key, axis] : s.scrollables) {
      bool fits = horizontal ? (axis == 1 || axis == 2) : axis != 1;
      if (fits) {
        s.scroll_target = key;
        s.scroll_kind = axis;
        break;
      }
    }
    s.target_resolved = true;
  }
  auto& off = offsets[s.scroll_target];
  if (s.scroll_kind == 1 || s.scroll_kind == 2) off.first = std::max(off.first - dx, 0.0f);
  if (s.scroll_kind == 0 || s.scroll_kind == 2) {
    // Moving down first uses up the y offset and the rest becomes overscroll; moving up first pays
    // overscroll back: offset 20 then dy 30 gives offset 0, overscroll 10; then dy -15 gives
    // overscroll 0, offset 5.
    if (dy >= 0) {
      float take = std::min(dy, off.second);
      off.second -= take;
      s.overscroll += dy - take;
    } else {
      float take = std::min(-dy, s.overscroll);
      s.overscroll -= take;
      off.second += -dy - take;
    }
  }
  // Scrolling counts as real once one step, the first measured from the press, passes the slop.
  float step = s.scroll_kind == 1   ? std::fabs(dx)
               : s.scroll_kind == 2 ? std::hypot(dx, dy)
                                    : std::fabs(dy);
  if (step > kSlop) s.scrolled = true;
  s.last_point = Point{x, y};
  if (s.scroll_kind == 1) return {MotionOutcome::Scrolled{}};
  if (s.overscroll > 0 && s.scrolled)
    return {MotionOutcome::Pull{params.height == 0 ? 0.0f : s.overscroll / height}};
  return {MotionOutcome::Scrolled{}};
}

std::vector<ReleaseEffect> classify_release(PressState& s, const std::vector<HitRegion>& regions,
                                            const GestureParams& params, bool any_drag, float x,
                                            float y) {
  // The state is copied, then cleared, so every return below leaves the press over.
  auto pressed = s.pressed;
  bool drag_active = s.drag_active;
  auto slider = s.slider;
  bool horizontal_swipe = s.horizontal_swipe;
  bool vertical_moved = s.vertical_swipe_moved;
  s.pressed.reset();
  s.target = 0;
  s.press_time.reset();
  s.slider.reset();
  s.tap_origin.reset();
  s.long_press_msg = Message();
  s.drag_msg = Message();
  s.text_field.reset();
  s.horizontal_swipe = s.vertical_swipe_moved = s.drag_active = s.from_pointer = false;
  std::vector<ReleaseEffect> out;
  const float width = static_cast<float>(params.width);
  const float height = static_cast<float>(params.height);

  if (drag_active || any_drag) {
    s.last_point.reset();
    out.push_back({ReleaseEffect::DragEnded{x, y}});
    return out;
  }
  if (slider) {
    s.scrolled = false;
    s.last_point.reset();
    if (const HitRegion* r = region_with_key(regions, *slider))
      if (auto* sl = std::get_if<Interaction::Slider>(&r->interaction.kind))
        if (auto m = call(sl->on_second, slider_position(*r, *sl, x, y)))
          out.push_back({ReleaseEffect::MessageOut{std::move(m)}});
    return out;
  }
  auto kind = s.scroll_kind;
  s.scroll_kind = kNoScrollTarget;
  bool scrolled = s.scrolled;
  s.scrolled = false;
  // A scroll that moved never taps; only overscroll yields a pull release, triggered from
  // pull_fraction of the height, 250 px on 1000 by default.
  if (kind != kNoScrollTarget && scrolled) {
    s.last_point.reset();
    float overscroll = s.overscroll;
    s.overscroll = 0;
    if (overscroll > 0)
      out.push_back({ReleaseEffect::PullReleased{overscroll >= params.pull_fraction * height}});
    return out;
  }
  bool to_tap = false;
  // Completed once the sideways total reaches horizontal_fraction of the width, 400 px on 800 by
  // default; its sign picks right or left.
  if (horizontal_swipe) {
    if (s.last_point) {
      float dx = x - s.last_point->first;
      if (params.width > 0 && std::fabs(dx) >= params.horizontal_fraction * width) {
        s.last_point.reset();
        if (dx >= 0)
          out.push_back({ReleaseEffect::SwipeRight{}});
        else
          out.push_back({ReleaseEffect::SwipeLeft{}});
      } else {
        out.push_back({ReleaseEffect::HorizontalSwipeCancelled{}});
      }
    } else {
      out.push_back({ReleaseEffect::HorizontalSwipeCancelled{}});
    }
    // A swipe that began on a widget without moving vertically ends here, with no tap.
    if (pressed && !vertical_moved) {
      s.last_point.reset();
      return out;
    }
  } else if (pressed && !vertical_moved) {
    s.last_point.reset();
    to_tap = true;
  }
  // Judged from the press point: up past up_fraction of the height is a swipe up, down past
  // down_fraction from the top zone a swipe down, else cancelled.
  if (!to_tap) {
    auto last = s.last_point;
    s.last_point.reset();
    if (last) {
      float y0 = last->second;
      float up = y0 - y;
      if (up >= params.up_fraction * height) {
        out.push_back({ReleaseEffect::SwipeUp{}});
        return out;
      }
      if (y0 <= params.top_zone_fraction * height && y - y0 >= params.down_fraction * height) {
        out.push_back({ReleaseEffect::SwipeDown{}});
        return out;
      }
      out.push_back({ReleaseEffect::VerticalSwipeCancelled{}});
    }
    if (horizontal_swipe || vertical_moved) return out;
  }
  // A tap fires only when the release lands on the widget pressed, and not for repeating press
  // regions; a release over nothing with nothing pressed is a tap outside.
  if (const HitRegion* found = topmost_region(regions, x, y)) {
    if (pressed && *pressed == found->widget_index) {
      const HitRegion* r = region_with_key(regions, *pressed);
      auto* tap = std::get_if<Interaction::Press>(&r->interaction.kind);
      if (!(tap && tap->repeat))
        if (auto m = outcome_message(r->interaction))
          out.push_back({ReleaseEffect::MessageOut{std::move(m)}});
    }
  } else if (!pressed) {
    out.push_back({ReleaseEffect::TapOutside{}});
  }
  return out;
}

}  // namespace fenra
