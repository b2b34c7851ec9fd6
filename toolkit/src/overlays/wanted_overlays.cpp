/*
 * Builds the list of overlays the toolkit wants, which holds at most the tooltip, and flags both
 * the main view and the overlays for a rebuild.
 */
#include "overlays/wanted_overlays.h"

#include "overlays/tooltips.h"

namespace fenra {

std::vector<Overlay> wanted_overlays(const ToolkitOverlays& own, const SurfaceRecords& surfaces) {
  std::vector<Overlay> list;
  if (auto t = build_tooltip_overlay(own, surfaces)) list.push_back(std::move(*t));
  return list;
}

void rebuild_view_and_overlays(SurfaceRecords& surfaces, ToolkitOverlays& own) {
  surfaces.main_dirty = true;
  own.dirty = true;
}

}  // namespace fenra
