#include "surfaces/surface_access.h"

#include "util/log.h"

namespace fenra {

SurfaceState* find_surface(AppData& app, SurfaceId id) {
  auto o = id.overlay_id();
  if (!o) return &app.main;
  auto it = app.overlays.find(*o);
  return it == app.overlays.end() ? nullptr : &it->second;
}

SurfaceState& surface_mut(AppData& app, SurfaceId id) {
  if (auto* s = find_surface(app, id)) return *s;
  log_line_and_abort("surface_mut(): overlay not registered");
}

const SurfaceState& surface(const AppData& app, SurfaceId id) {
  auto o = id.overlay_id();
  if (!o) return app.main;
  auto it = app.overlays.find(*o);
  if (it != app.overlays.end()) return it->second;
  log_line_and_abort("surface(): overlay not registered");
}

std::pair<float, float> overlay_offset(AppData& app, SurfaceId surface) {
  auto o = surface.overlay_id();
  if (!o) return {0, 0};
  auto it = app.overlays.find(*o);
  if (it == app.overlays.end()) return {0, 0};
  const auto& ov = it->second;
  if (ov.placement_mode == 2) return {0, 0};
  float W = static_cast<float>(app.main.width), H = static_cast<float>(app.main.height);
  float w = static_cast<float>(ov.width), h = static_cast<float>(ov.height);
  float x = ov.placement_x_zero ? 0.0f : ov.placement_x_flush ? W - w : (W - w) * 0.5f;
  float y = ov.placement_mode == 1 ? 0.0f : ov.placement_y_flush ? H - h : (H - h) * 0.5f;
  return {x, y};
}

}  // namespace fenra
