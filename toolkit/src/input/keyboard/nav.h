#pragma once
// Keyboard navigation: the Tab focus order over focusable widgets and the arrow-key walk
// through the items of a scrolling list.

#include <cstdint>
#include <optional>
#include <vector>

#include "event_loop/app_data.h"

namespace fenra {

// The key Tab (forward) or Shift+Tab (backward) moves to, from the focusable keys in drawing
// order; none when there is nothing focusable. Wraps around at both ends.
std::optional<std::uint64_t> next_in_focus_order(const std::vector<std::uint64_t>& focusable,
                                                 std::optional<std::uint64_t> focused,
                                                 bool forward);

// Up or Down through the last scroll area that has items: moves the highlight (`hovered_key`)
// and scrolls the item into view. False when no area has items.
bool move_in_list(SurfaceState& s, bool down);

// The vertical offset that shows an item [top, top + height) in an area of height h scrolled
// to y.
float scroll_to_show(float y, float h, float top, float height);

}  // namespace fenra
