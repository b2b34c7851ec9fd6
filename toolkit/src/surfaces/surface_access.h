#pragma once
// Finding a surface's record by its id: the main window's, or an overlay's in the overlay map.
// Input, text editing and the frame pass all hold ids, not records, across loop turns.

#include <utility>

#include "surfaces/surface_records.h"

namespace fenra {

// The surface's record, for an id found registered earlier in the same handler; an overlay id
// that is not registered stops the program.
SurfaceState& surface_mut(SurfaceRecords& surfaces, SurfaceId id);
const SurfaceState& surface(const SurfaceRecords& surfaces, SurfaceId id);
// The checked form, for an id that came with an event or was held across events or loop turns:
// none when the overlay is gone, and the input that named it is dropped.
SurfaceState* find_surface(SurfaceRecords& surfaces, SurfaceId id);

// Where an overlay sits over the main window, in buffer pixels, as its placement puts it; (0, 0)
// for the main window and for an overlay that is gone.
std::pair<float, float> overlay_offset(const SurfaceRecords& surfaces, SurfaceId surface);

}  // namespace fenra
