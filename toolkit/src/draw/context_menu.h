#pragma once
// The text-field context menu as drawn over a surface: copy, cut, paste and delete, in the
// toolkit's own words for the current locale.

#include "draw/canvas.h"
#include "input/records.h"

namespace fenra {

void draw_context_menu(Canvas& canvas, const ContextMenu& menu);

}  // namespace fenra
