/*
 * Applies the classified results of pointer and touch input to the shared InputContext. Motion
 * outcomes and release effects queue their messages, mark surfaces for redraw, rebuild the view
 * and overlays, and set dirty flags, each chosen by std::visit over the result's variant. The file
 * also holds the hit-region lookups the gesture code uses, the check for a drag on any surface,
 * the per-surface gesture sizes and the reset of a surface's press state.
 */
#include "input/dispatch/outcomes.h"
#include "surfaces/surface_access.h"

#include "util/log.h"
#include "overlays/wanted_overlays.h"

#include <algorithm>
#include <cstdlib>

namespace fenra {

namespace {

// Combines one lambda per variant alternative into a single visitor for std::visit; the deduction
// guide below lets it be built from the lambdas without naming their types.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Marks every overlay surface for redraw; release effects that end a vertical swipe or a pull also
// clear each overlay's frame_pending flag.
void mark_overlays(SurfaceRecords& surfaces, bool clear_frame_pending = false) {
  for (auto& [id, s] : surfaces.overlays) {
    mark(s);
    if (clear_frame_pending) s.frame_pending = false;
  }
}

// The view and overlays are rebuilt before the main surface is marked, and its frame_pending flag
// is then cleared.
void main_refresh(InputContext& ctx) {
  rebuild_view_and_overlays(ctx.surfaces, ctx.own_overlays);
  mark(ctx.surfaces.main);
  ctx.surfaces.main.frame_pending = false;
}

// Drops only the hold and drag part of a press; touch points, scroll state and the pressed widget
// are left as they are.
void end_drag(PressState& p) {
  p.tap_origin.reset();
  p.press_time.reset();
  p.long_press_msg = Message();
  p.drag_msg = Message();
  p.text_field.reset();
  p.drag_active = false;
  p.from_pointer = false;
}

}  // namespace

bool rect_contains(const Rect& r, float x, float y) {
  return r.x <= x && x <= r.x + r.width && r.y <= y && y <= r.y + r.height;
}

const HitRegion* topmost_region(const std::vector<HitRegion>& regions, float x, float y) {
  // A region drawn inside a disabled container still covers what lies beneath it, but takes
  // no press, hover or tooltip of its own.
  for (auto it = regions.rbegin(); it != regions.rend(); ++it)
    if (rect_contains(it->rect, x, y)) return it->disabled ? nullptr : &*it;
  return nullptr;
}

const HitRegion* region_with_key(const std::vector<HitRegion>& regions, std::uint64_t key) {
  for (const auto& r : regions)
    if (r.widget_index == key) return &r;
  return nullptr;
}

bool any_drag(const SurfaceRecords& surfaces) {
  if (surfaces.main.press.drag_active) return true;
  for (const auto& [id, s] : surfaces.overlays)
    if (s.press.drag_active) return true;
  return false;
}

GestureParams gesture_params(const SurfaceRecords& surfaces, SurfaceId id) {
  const auto& s = surface(surfaces, id);
  GestureParams p;
  // The scale is made a whole number before multiplying, so a 400 by 300 surface at scale 2 gives
  // 800 by 600 buffer pixels; the swipe fractions keep their defaults.
  auto scale = static_cast<std::uint32_t>(s.scale());
  p.width = s.width * scale;
  p.height = s.height * scale;
  return p;
}

void apply_motion_outcome(InputContext& ctx, SurfaceId surface, MotionOutcome outcome) {
  auto& target = surface_mut(ctx.surfaces, surface);
  std::visit(Overloaded{
                 [](MotionOutcome::Nothing&) {},
                 [&](MotionOutcome::DragMoved&) {
                   rebuild_view_and_overlays(ctx.surfaces, ctx.own_overlays);
                   mark(target);
                   mark(ctx.surfaces.main);
                   mark_overlays(ctx.surfaces);
                 },
                 [&](MotionOutcome::MessageOut& m) {
                   // An empty message is not queued, but the surface is still marked.
                   if (m.message) ctx.pending.push_back(std::move(m.message));
                   mark(target);
                 },
                 [&](MotionOutcome::Scrolled&) { mark(target); },
                 [&](MotionOutcome::Pull&) {
                   ctx.own_overlays.dirty = true;
                   mark_overlays(ctx.surfaces);
                 },
                 [&](MotionOutcome::EdgeSwipe& e) {
                   // The main surface's dirty flag is set for any horizontal swipe, but the main
                   // surface is marked only when the motion happened on it.
                   if (e.horizontal_active) {
                     ctx.surfaces.main_dirty = true;
                     if (surface.is_main()) mark(ctx.surfaces.main);
                   }
                   ctx.own_overlays.dirty = true;
                   mark_overlays(ctx.surfaces);
                 },
             },
             outcome.v);
}

void apply_release_effects(InputContext& ctx, SurfaceId, std::vector<ReleaseEffect> effects) {
  for (auto& e : effects) {
    std::visit(Overloaded{
                   [&](ReleaseEffect::DragEnded&) {
                     // A drag can span surfaces, so it is ended on the main surface and on every
                     // overlay before all of them are redrawn.
                     end_drag(ctx.surfaces.main.press);
                     for (auto& [id, s] : ctx.surfaces.overlays) end_drag(s.press);
                     main_refresh(ctx);
                     mark_overlays(ctx.surfaces);
                   },
                   [&](ReleaseEffect::SwipeLeft&) { main_refresh(ctx); },
                   [&](ReleaseEffect::SwipeRight&) { main_refresh(ctx); },
                   [&](ReleaseEffect::HorizontalSwipeCancelled&) { main_refresh(ctx); },
                   [&](ReleaseEffect::SwipeUp&) {
                     main_refresh(ctx);
                     mark_overlays(ctx.surfaces, true);
                   },
                   [&](ReleaseEffect::SwipeDown&) {
                     main_refresh(ctx);
                     mark_overlays(ctx.surfaces, true);
                   },
                   [&](ReleaseEffect::PullReleased&) {
                     main_refresh(ctx);
                     mark_overlays(ctx.surfaces, true);
                   },
                   [&](ReleaseEffect::VerticalSwipeCancelled&) {
                     rebuild_view_and_overlays(ctx.surfaces, ctx.own_overlays);
                   },
                   [&](ReleaseEffect::MessageOut& m) {
                     if (m.message) ctx.pending.push_back(std::move(m.message));
                   },
                   [](ReleaseEffect::TapOutside&) {},
               },
               e.v);
  }
}

// Clears the touches and the whole press, but carries the scroll target over into the fresh
// PressState.
void reset_press_state(SurfaceState& surface) {
  surface.touch_points.clear();
  surface.primary_touch.reset();
  auto& p = surface.press;
  auto target = p.scroll_target;
  p = PressState{};
  p.scroll_target = target;
}

}  // namespace fenra
