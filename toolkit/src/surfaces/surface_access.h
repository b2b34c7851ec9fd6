#pragma once
// Finding a surface's record by its id: the main window's, or an overlay's in the overlay map.
// Input, text editing and the frame pass all hold ids, not records, across loop turns.

#include <utility>

#include "app_state/app_data.h"

namespace fenra {

// The surface's record; an overlay id that is not registered stops the program (every id that
// input holds comes from the overlay map).
SurfaceState& surface_mut(AppData& app, SurfaceId id);
const SurfaceState& surface(const AppData& app, SurfaceId id);
// The checked form, for holders of an id across loop turns: none when the overlay is gone.
SurfaceState* find_surface(AppData& app, SurfaceId id);

// Where an overlay sits over the main window, in buffer pixels, as its placement puts it; (0, 0)
// for the main window and for an overlay that is gone.
std::pair<float, float> overlay_offset(AppData& app, SurfaceId surface);

}  // namespace fenra
