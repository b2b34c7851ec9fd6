#pragma once
// What input holds of a surface that goes away: the pointer, the keyboard and the touches on it
// belong to the main window from then on, so that input arriving after it never names a record
// that no longer exists.

#include "input/input_record.h"
#include "surfaces/surface_id.h"

namespace fenra {

void input_leaves_surface(InputRecord& input, SurfaceId gone);

}  // namespace fenra
