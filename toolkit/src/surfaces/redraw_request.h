#pragma once
// Redraw requests of one loop turn: which surfaces must be drawn again. Absent means every
// surface; a present list names exactly the surfaces (and may be empty).

#include <optional>
#include <vector>

#include "surfaces/surface_id.h"
#include "surfaces/surface_records.h"

namespace fenra {

using RedrawRequest = std::optional<std::vector<SurfaceId>>;

// a, then each entry of b not already in the result; absent when either is absent.
RedrawRequest merge_id_lists(RedrawRequest a, RedrawRequest b);

// Marks the surfaces `request` names (none: every surface) to be drawn whole. Naming the main
// window also asks for the application's view to be built again (`main_dirty`); naming an
// overlay asks for the toolkit's overlay list to be rebuilt (left in the records' effects).
void mark_for_redraw(SurfaceRecords& surfaces, const RedrawRequest& request);

}  // namespace fenra
