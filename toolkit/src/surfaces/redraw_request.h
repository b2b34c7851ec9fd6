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

// What a redraw request asks beyond the surfaces it marks: the application's view built again
// (it names the main window), the toolkit's overlay list rebuilt (it names an overlay).
struct RedrawMarks {
  bool view = false;
  bool overlays = false;
};
// Marks the surfaces `request` names (none: every surface) to be drawn whole.
RedrawMarks mark_for_redraw(SurfaceRecords& surfaces, const RedrawRequest& request);

}  // namespace fenra
