#pragma once
// The overlays the toolkit itself wants shown, as the overlay surfaces are matched to them.

#include <vector>

#include "overlays/overlay_record.h"
#include "surfaces/overlay.h"
#include "surfaces/surface_records.h"

namespace fenra {

// The wanted list: the tooltip overlay when there is one.
std::vector<Overlay> wanted_overlays(const ToolkitOverlays& own, const SurfaceRecords& surfaces);

}  // namespace fenra
