#pragma once
// A press while a text field's context menu is open: it runs the entry under it (copy, cut,
// paste, delete) or closes the menu.

#include "app_state/app_data.h"

namespace fenra {

// True when the surface's menu was open, so the press is consumed.
bool run_context_menu_action(AppData& app, SurfaceId surface, float x, float y);

}  // namespace fenra
