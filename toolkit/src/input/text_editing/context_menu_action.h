#pragma once
// A press while a text field's context menu is open: it runs the entry under it (copy, cut,
// paste, delete) or closes the menu.

#include "input/input_context.h"

namespace fenra {

// True when the surface's menu was open, so the press is consumed.
bool run_context_menu_action(InputContext& ctx, SurfaceId surface, float x, float y);

}  // namespace fenra
