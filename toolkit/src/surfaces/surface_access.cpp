/*
 * Resolves a SurfaceId to its record. An id without an overlay always means the main record, and
 * an overlay id is looked up in the overlays map. find_surface returns null for a missing overlay,
 * while surface and surface_mut abort the process.
 */
#include "surfaces/surface_access.h"

#include "util/log.h"

namespace fenra {

SurfaceState* find_surface(SurfaceRecords& surfaces, SurfaceId id) {
  auto o = id.overlay_id();
  if (!o) return &surfaces.main;
  auto it = surfaces.overlays.find(*o);
  return it == surfaces.overlays.end() ? nullptr : &it->second;
}

SurfaceState& surface_mut(SurfaceRecords& surfaces, SurfaceId id) {
  if (auto* s = find_surface(surfaces, id)) return *s;
  log_line_and_abort("surface_mut(): overlay not registered");
}

const SurfaceState& surface(const SurfaceRecords& surfaces, SurfaceId id) {
  auto o = id.overlay_id();
  if (!o) return surfaces.main;
  auto it = surfaces.overlays.find(*o);
  if (it != surfaces.overlays.end()) return it->second;
  log_line_and_abort("surface(): overlay not registered");
}

std::pair<float, float> overlay_offset(const SurfaceRecords& surfaces, SurfaceId surface) {
  auto o = surface.overlay_id();
  if (!o) return {0, 0};
  auto it = surfaces.overlays.find(*o);
  if (it == surfaces.overlays.end()) return {0, 0};
  const auto& ov = it->second;
  // Mode 2 is not placed, so the overlay sits at the origin.
  if (ov.placement_mode == 2) return {0, 0};
  float W = static_cast<float>(surfaces.main.width), H = static_cast<float>(surfaces.main.height);
  float w = static_cast<float>(ov.width), h = static_cast<float>(ov.height);
  // placement_x_zero wins over placement_x_flush. With a main width of 800 and an overlay width of
  // 200, x is 600 when flush or 300 when centred.
  float x = ov.placement_x_zero ? 0.0f : ov.placement_x_flush ? W - w : (W - w) * 0.5f;
  // Mode 1 pins the top edge; otherwise y follows the bottom flag or centres.
  float y = ov.placement_mode == 1 ? 0.0f : ov.placement_y_flush ? H - h : (H - h) * 0.5f;
  return {x, y};
}

}  // namespace fenra
