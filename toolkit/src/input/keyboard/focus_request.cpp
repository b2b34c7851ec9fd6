/*
 * Serves the application's request to focus a widget by its string id, waiting for frames when the
 * widget isn't drawn yet. A new request is taken first; otherwise the deferred one is tried, but
 * only once a new frame has been presented. find_target searches the main surface, then each
 * overlay, and the first match wins. A hit focuses the field and redraws its surface. A miss
 * stores the id as deferred, records the frame count and asks the main surface for a frame.
 */
#include "input/keyboard/focus_request.h"

#include "input/text_input/text_input.h"

namespace fenra {

namespace {

struct Target {
  SurfaceId surface;
  std::uint64_t key;
};

// Only drawn regions are searched, so a widget scrolled wholly out of view is not found here.
std::optional<std::uint64_t> find_key(const SurfaceState& s, const std::string& id) {
  for (const auto& r : s.hit_regions)
    if (r.id && *r.id == id) return r.widget_index;
  return std::nullopt;
}

std::optional<Target> find_target(const SurfaceRecords& surfaces, const std::string& id) {
  if (auto k = find_key(surfaces.main, id)) return Target{SurfaceId::main(), *k};
  for (const auto& [oid, s] : surfaces.overlays)
    if (auto k = find_key(s, id)) return Target{SurfaceId::overlay(oid), *k};
  return std::nullopt;
}

void ask_for_frame(SurfaceRecords& surfaces) {
  surfaces.main_dirty = true;
  surfaces.main.needs_redraw = true;
  surfaces.main.full_damage = true;
}

}  // namespace

void serve_focus_request(InputContext& ctx) {
  auto& kb = ctx.input.keyboard;
  std::optional<std::string> id = ctx.app ? ctx.app->take_focus_request() : std::nullopt;
  const bool fresh = id.has_value();
  if (!fresh) {
    if (!ctx.input.deferred_focus) return;
    // Only a newly drawn frame can have brought the widget.
    if (ctx.surfaces.frames_presented == kb.focus_request_mark) return;
    id = std::move(ctx.input.deferred_focus);
    ctx.input.deferred_focus.reset();
  }
  if (auto t = find_target(ctx.surfaces, *id)) {
    ctx.input.deferred_focus.reset();
    focus_field_again(ctx, t->surface, t->key);
    if (auto* s = t->surface.is_main() ? &ctx.surfaces.main
                                       : &ctx.surfaces.overlays.at(*t->surface.overlay_id())) {
      s->needs_redraw = true;
      s->full_damage = true;
    }
    return;
  }
  if (fresh) {
    kb.focus_request_frames = 0;
  } else if (++kb.focus_request_frames >= kFocusRequestFrames) {
    return;  // the widget did not come: drop the request
  }
  ctx.input.deferred_focus = std::move(id);
  kb.focus_request_mark = ctx.surfaces.frames_presented;
  ask_for_frame(ctx.surfaces);
}

}  // namespace fenra
