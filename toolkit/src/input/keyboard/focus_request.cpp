#include "input/keyboard/focus_request.h"

#include "input/text_input/text_input.h"

namespace fenra {

namespace {

struct Target {
  SurfaceId surface;
  std::uint64_t key;
};

std::optional<std::uint64_t> find_key(const SurfaceState& s, const std::string& id) {
  for (const auto& r : s.hit_regions)
    if (r.id && *r.id == id) return r.widget_index;
  return std::nullopt;
}

std::optional<Target> find_target(InputContext& app, const std::string& id) {
  if (auto k = find_key(app.surfaces.main, id)) return Target{SurfaceId::main(), *k};
  for (auto& [oid, s] : app.surfaces.overlays)
    if (auto k = find_key(s, id)) return Target{SurfaceId::overlay(oid), *k};
  return std::nullopt;
}

void ask_for_frame(InputContext& app) {
  app.surfaces.main_dirty = true;
  app.surfaces.main.needs_redraw = true;
  app.surfaces.main.full_damage = true;
}

}  // namespace

void serve_focus_request(InputContext& app) {
  auto& kb = app.input.keyboard;
  std::optional<std::string> id = app.app ? app.app->take_focus_request() : std::nullopt;
  const bool fresh = id.has_value();
  if (!fresh) {
    if (!app.input.deferred_focus) return;
    // Only a newly drawn frame can have brought the widget.
    if (app.surfaces.frames_presented == kb.focus_request_mark) return;
    id = std::move(app.input.deferred_focus);
    app.input.deferred_focus.reset();
  }
  if (auto t = find_target(app, *id)) {
    app.input.deferred_focus.reset();
    focus_field_again(app, t->surface, t->key);
    if (auto* s = t->surface.is_main() ? &app.surfaces.main
                                       : &app.surfaces.overlays.at(*t->surface.overlay_id())) {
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
  app.input.deferred_focus = std::move(id);
  kb.focus_request_mark = app.surfaces.frames_presented;
  ask_for_frame(app);
}

}  // namespace fenra
