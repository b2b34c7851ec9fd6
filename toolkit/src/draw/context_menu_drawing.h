#pragma once
// The text-field context menu as drawn over a surface: copy, cut, paste and delete in four
// equal rows, in the toolkit's own words for the current locale.

#include <array>

#include "canvas/canvas.h"
#include "draw/interaction_records.h"

namespace fenra {

// The menu's rows, top to bottom; a row's number is its place.
enum class ContextMenuRow { Copy, Cut, Paste, Delete };
inline constexpr int kContextMenuRowCount = 4;

// Which rows (copy, cut, paste, delete) act; the others are drawn dimmed and do nothing.
std::array<bool, kContextMenuRowCount> context_menu_entries_enabled(const ContextMenu& menu);
// The row drawn highlighted: copy with a selection, else paste; when that row is unavailable the
// first row that acts, and the copy or paste row itself when no row acts.
int context_menu_highlighted_row(const ContextMenu& menu);

void draw_context_menu(Canvas& canvas, const ContextMenu& menu);

}  // namespace fenra
