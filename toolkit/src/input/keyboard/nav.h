#pragma once
// Keyboard navigation: the Tab focus order over focusable widgets, the arrow-key walk through
// the items of a scrolling list, and scrolling what they reach into view.

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "surfaces/surface_state.h"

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

// A scroll area (its key) and the offset it is to take.
struct AreaOffset {
  std::uint64_t area = 0;
  std::pair<float, float> offset{};
  bool operator==(const AreaOffset&) const = default;
};

// The offset that brings `rect` (surface pixels, where it was last drawn) into view just
// enough, on both axes, never below 0: in the last area holding the rectangle's top-left
// corner, else the last one it overlaps, else (a widget scrolled wholly out of view) the
// nearest area above or below it spanning its column, the outer one of two as near. None when
// no area fits.
std::optional<AreaOffset> offset_showing(
    const std::vector<ScrollRegion>& areas,
    const std::map<std::uint64_t, std::pair<float, float>>& offsets, const Rect& rect);

// Scrolls so that the widget `key` shows: a list row through its list, as Up and Down do;
// anything else, at `rect` as last drawn, through the area holding it. The surface is marked
// for a redraw when an offset changed.
void scroll_into_view(SurfaceState& s, std::optional<std::uint64_t> key,
                      const std::optional<Rect>& rect);

}  // namespace fenra
