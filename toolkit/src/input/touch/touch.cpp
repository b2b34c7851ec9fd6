/*
 * Applies one frame of touch events. A cancel anywhere in the frame discards it and all touch
 * state; otherwise down, motion and up are handled in order. The first touch down on a surface
 * becomes its primary touch and runs the same press, move and release path as the pointer, while
 * later touches only have their positions recorded. input.touch_points maps each touch to its
 * surface, so motion and up can find it.
 */
#include "input/touch/touch.h"

#include "input/text_editing/context_menu_action.h"
#include "input/text_editing/cursor.h"
#include "input/dispatch/outcomes.h"
#include "surfaces/surface_access.h"
#include "input/gesture/gesture.h"
#include "input/hold/hold.h"
#include "input/pointer/pointer.h"
#include "input/repeat/button.h"
#include "input/serials.h"

namespace fenra {

namespace {

bool has_touch_state(const SurfaceState& s) {
  return s.primary_touch || !s.touch_points.empty();
}

// Surface-local coordinates times the surface's scale: (10, 20) at scale 2 gives (20, 40).
Point to_buffer(SurfaceState& s, double x, double y) {
  float scale = static_cast<float>(s.scale());
  return {static_cast<float>(x) * scale, static_cast<float>(y) * scale};
}

// An unknown touch falls back to the main surface.
SurfaceId surface_of(const InputRecord& input, std::int32_t touch) {
  auto it = input.touch_points.find(touch);
  return it == input.touch_points.end() ? SurfaceId::main() : it->second;
}

void down(InputContext& ctx, const TouchEvent::Down& d) {
  // The serial is kept even for a down on a per-output surface or on one that is gone.
  ctx.input.press_serials.grab_press = d.serial;
  record_serial(ctx.input, SerialKind::Touch, d.serial);
  if (!d.surface) return;
  SurfaceId id = *d.surface;
  // An overlay that went after this touch came down, in the same frame, leaves it nothing to
  // press.
  SurfaceState* found = find_surface(ctx.surfaces, id);
  if (!found) return;
  // Mapped only once the surface exists; later events for an unmapped touch go to the main
  // surface.
  ctx.input.touch_points[d.id] = id;
  auto& s = *found;
  auto [x, y] = to_buffer(s, d.x, d.y);
  ctx.input.pointer_x = x;
  ctx.input.pointer_y = y;
  // A repeated down for the primary id does nothing more.
  if (s.primary_touch == d.id) return;
  if (s.primary_touch) {
    s.touch_points[d.id] = Point{x, y};
    return;
  }
  s.primary_touch = d.id;
  // An open context menu takes the press and no press begins.
  if (run_context_menu_action(ctx, id, x, y)) return;
  auto& st = surface_mut(ctx.surfaces, id);
  auto begun = begin_press(st.press, st.hit_regions, st.scroll_regions, x, y, ctx.timers.now());
  st.needs_redraw = true;
  press_widget(ctx, id, begun, x, y);
}

void motion(InputContext& ctx, const TouchEvent::Motion& m) {
  SurfaceId id = surface_of(ctx.input, m.id);
  SurfaceState* found = find_surface(ctx.surfaces, id);
  if (!found) return;
  auto& s = *found;
  auto [x, y] = to_buffer(s, m.x, m.y);
  // Other touches only move their stored point; they neither move the press nor set the pointer
  // position.
  if (s.primary_touch != m.id) {
    s.touch_points[m.id] = Point{x, y};
    return;
  }
  ctx.input.pointer_x = x;
  ctx.input.pointer_y = y;
  move_press(ctx, id, x, y);
}

void up(InputContext& ctx, const TouchEvent::Up& u) {
  SurfaceId id = surface_of(ctx.input, u.id);
  // Erased before the surface lookup, so the map loses the touch even when its surface is gone.
  ctx.input.touch_points.erase(u.id);
  SurfaceState* found = find_surface(ctx.surfaces, id);
  if (!found) return;
  auto& s = *found;
  if (s.primary_touch != u.id) {
    s.touch_points.erase(u.id);
    return;
  }
  bool drag = any_drag(ctx.surfaces);
  auto params = gesture_params(ctx.surfaces, id);
  s.needs_redraw = true;
  s.primary_touch.reset();
  // The up carries no position, so the release is classified at the stored pointer position.
  auto effects = classify_release(s.press, s.hit_regions, params, drag, ctx.input.pointer_x,
                                  ctx.input.pointer_y);
  apply_release_effects(ctx, id, std::move(effects));
  // Any button repeat started by the press ends with the release.
  stop_button_repeat(ctx.timers);
}

}  // namespace

bool reset_touch_state(InputContext& ctx) {
  // Checked before the resets below, which clear what is counted here.
  bool stale = has_touch_state(ctx.surfaces.main) || !ctx.input.touch_points.empty();
  for (const auto& [id, s] : ctx.surfaces.overlays) stale = stale || has_touch_state(s);
  reset_press_state(ctx.surfaces.main);
  for (auto& [id, s] : ctx.surfaces.overlays) reset_press_state(s);
  ctx.input.touch_points.clear();
  stop_button_repeat(ctx.timers);
  return stale;
}

void touch_frame(InputContext& ctx, std::vector<TouchEvent> events) {
  // A cancel throws away the whole frame: the compositor took the sequence over.
  for (auto& ev : events) {
    // The whole frame is scanned first, so downs before the cancel in the same frame are not
    // applied either.
    if (std::holds_alternative<TouchEvent::Cancel>(ev.v)) {
      reset_touch_state(ctx);
      return;
    }
  }
  for (auto& ev : events) {
    if (auto* d = std::get_if<TouchEvent::Down>(&ev.v))
      down(ctx, *d);
    else if (auto* m = std::get_if<TouchEvent::Motion>(&ev.v))
      motion(ctx, *m);
    else if (auto* u = std::get_if<TouchEvent::Up>(&ev.v))
      up(ctx, *u);
  }
}

}  // namespace fenra
