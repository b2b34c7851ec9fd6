/*
 * Maps a press to the context menu row it lands on and whether that row can act.
 */
#include "overlays/context_menu.h"

#include <cmath>

namespace fenra {

ContextMenuHit context_menu_hit(const ContextMenu& menu, float x, float y) {
  auto [left, top] = menu.position;
  auto [width, height] = menu.size;
  bool inside = left <= x && x <= left + width && top <= y && y <= top + height;
  // Each row is a quarter of the height: a press 60 down a 100-high menu lands on row 2.
  int entry =
      inside ? static_cast<int>(std::floor((y - top) / (height * 0.25f))) : kContextMenuRowCount;
  if (entry < 0 || entry >= kContextMenuRowCount) return {};
  return {static_cast<ContextMenuRow>(entry),
          context_menu_entries_enabled(menu)[static_cast<std::size_t>(entry)]};
}

}  // namespace fenra
