#pragma once
// The overlays the toolkit itself wants shown, as the overlay surfaces are matched to them.

#include <vector>

#include "overlays/overlay_record.h"
#include "surfaces/overlay.h"
#include "surfaces/surface_records.h"

namespace fenra {

// The wanted list: the tooltip overlay when there is one.
std::vector<Overlay> wanted_overlays(const ToolkitOverlays& own, const SurfaceRecords& surfaces);

// Has the next frame build the application's view again and work the wanted list out anew:
// what the view shows has changed in a way the overlays may follow.
void rebuild_view_and_overlays(SurfaceRecords& surfaces, ToolkitOverlays& own);

}  // namespace fenra
