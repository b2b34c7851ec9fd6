#pragma once
// Redraw requests of one loop turn: which surfaces must be drawn again. Absent means every
// surface; a present list names exactly the surfaces (and may be empty).

#include <optional>
#include <vector>

#include "surfaces/surface_id.h"

namespace fenra {

using RedrawRequest = std::optional<std::vector<SurfaceId>>;

// a, then each entry of b not already in the result; absent when either is absent.
RedrawRequest merge_id_lists(RedrawRequest a, RedrawRequest b);

}  // namespace fenra
