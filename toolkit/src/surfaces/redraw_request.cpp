/*
 * Merges redraw requests and turns them into flags on the surface records. An absent request
 * stands for every surface.
 */
#include "surfaces/redraw_request.h"

#include <algorithm>

namespace fenra {

// An absent side wins because it already means everything. Example: [main, o1] merged with [o1,
// o2] gives [main, o1, o2].
RedrawRequest merge_id_lists(RedrawRequest a, RedrawRequest b) {
  if (!a || !b) return std::nullopt;
  std::vector<SurfaceId> out = std::move(*a);
  for (SurfaceId& id : *b) {
    if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(std::move(id));
  }
  return out;
}

void mark_for_redraw(SurfaceRecords& surfaces, const RedrawRequest& request) {
  auto whole = [](SurfaceState& s) {
    s.needs_redraw = true;
    s.full_damage = true;
  };
  if (!request) {
    whole(surfaces.main);
    for (auto& [id, s] : surfaces.overlays) whole(s);
    for (auto& s : surfaces.per_output) whole(s);
    surfaces.main_dirty = true;
    surfaces.effects.rebuild_overlays = true;
    return;
  }
  for (const auto& id : *request) {
    // An overlay id missing from the map still asks for the overlay list to be rebuilt.
    if (auto o = id.overlay_id()) {
      surfaces.effects.rebuild_overlays = true;
      auto it = surfaces.overlays.find(*o);
      if (it != surfaces.overlays.end()) whole(it->second);
    } else {
      surfaces.main_dirty = true;
      whole(surfaces.main);
      for (auto& s : surfaces.per_output) whole(s);
    }
  }
}

}  // namespace fenra
