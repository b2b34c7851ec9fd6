/*
 * Computes keyboard navigation targets and the scroll offsets that reveal them.
 * next_in_focus_order steps cyclically through a list of keys. move_in_list and
 * scroll_row_into_view find a row in scroll_items and set only the vertical offset, using
 * scroll_to_show. offset_showing picks the scroll area for a widget rectangle and adjusts both
 * offsets to reveal it. Changes are written into the surface's scroll_offsets together with
 * needs_redraw and full_damage, for the next frame to apply.
 */
#include "input/keyboard/nav.h"

#include <algorithm>
#include <limits>

namespace fenra {

std::optional<std::uint64_t> next_in_focus_order(const std::vector<std::uint64_t>& focusable,
                                                 std::optional<std::uint64_t> focused,
                                                 bool forward) {
  if (focusable.empty()) return std::nullopt;
  // A focus absent from the list, or no focus, starts at the first key going forward and the last
  // going backward.
  auto it = focused ? std::find(focusable.begin(), focusable.end(), *focused) : focusable.end();
  if (it == focusable.end()) return forward ? focusable.front() : focusable.back();
  std::size_t i = static_cast<std::size_t>(it - focusable.begin());
  std::size_t n = focusable.size();
  // Adding n before subtracting keeps the unsigned index from wrapping: backward from i = 0 with n
  // = 4 gives 3.
  return focusable[forward ? (i + 1) % n : (i + n - 1) % n];
}

float scroll_to_show(float y, float h, float top, float height) {
  // An item above the view is shown at the top; one below is aligned to the bottom, e.g. y 0, h
  // 100, item at 150 of height 20 gives 70. An item taller than the view shows its bottom.
  if (top < y) return top;
  if (top + height > y + h) return std::max(top + height - h, 0.0f);
  return y;
}

bool move_in_list(SurfaceState& s, bool down) {
  // Scanning from the last area means the last one with items is the only one moved.
  for (auto area = s.scroll_regions.rbegin(); area != s.scroll_regions.rend(); ++area) {
    auto found = s.scroll_items.find(area->widget_index);
    if (found == s.scroll_items.end() || found->second.empty()) continue;
    const auto& items = found->second;
    const std::size_t n = items.size();
    // When no item of this list is highlighted, Down starts at the first item and Up at the last.
    std::size_t target = down ? 0 : n - 1;
    for (std::size_t i = 0; i < n; ++i) {
      if (s.hovered_key && *s.hovered_key == items[i].key) {
        // Clamped at both ends: Down on the last item stays there, with no wrap.
        target = down ? std::min(i + 1, n - 1) : (i == 0 ? 0 : i - 1);
        break;
      }
    }
    const auto& item = items[target];
    // An area without a stored offset starts at (0, 0); the horizontal part is kept as it was.
    auto offset = s.scroll_offsets.count(area->widget_index) ? s.scroll_offsets[area->widget_index]
                                                             : std::pair<float, float>{0.0f, 0.0f};
    offset.second = scroll_to_show(offset.second, area->rect.height, item.top, item.height);
    s.scroll_offsets[area->widget_index] = offset;
    s.hovered_key = item.key;
    s.needs_redraw = true;
    s.full_damage = true;
    return true;
  }
  return false;
}

std::optional<AreaOffset> offset_showing(
    const std::vector<ScrollRegion>& areas,
    const std::map<std::uint64_t, std::pair<float, float>>& offsets, const Rect& r) {
  const ScrollRegion* area = nullptr;
  // Tests the point one pixel inside the top-left corner; later matches replace earlier ones, so
  // the last area holding it wins.
  for (const auto& a : areas)
    if (r.x + 1 >= a.rect.x && r.x + 1 <= a.rect.x + a.rect.width && r.y + 1 >= a.rect.y &&
        r.y + 1 <= a.rect.y + a.rect.height)
      area = &a;
  // Partly out of view: its corner lies beyond the area's edge, the rest inside.
  if (!area)
    for (const auto& a : areas)
      if (r.x < a.rect.x + a.rect.width && a.rect.x < r.x + r.width &&
          r.y < a.rect.y + a.rect.height && a.rect.y < r.y + r.height)
        area = &a;
  // Wholly out of view: it lies above or below its area.
  if (!area) {
    float nearest = std::numeric_limits<float>::infinity();
    for (const auto& a : areas) {
      if (r.x + 1 < a.rect.x || r.x + 1 > a.rect.x + a.rect.width) continue;
      // The gap from the rectangle's bottom to the area's top when it lies above, else from the
      // area's bottom to its top; a negative gap means it straddles the edge and is skipped.
      float gap = r.y + r.height <= a.rect.y ? a.rect.y - (r.y + r.height)
                                             : r.y - (a.rect.y + a.rect.height);
      // Using <= lets a later, equally near area replace an earlier one.
      if (gap >= 0 && gap <= nearest) {
        nearest = gap;
        area = &a;
      }
    }
  }
  if (!area) return std::nullopt;
  auto it = offsets.find(area->widget_index);
  auto [ox, oy] = it == offsets.end() ? std::pair<float, float>{0, 0} : it->second;
  const Rect& a = area->rect;
  // Moves by how far the rectangle sticks out on each side: an area at y 100 scrolled to 50 with a
  // rectangle at y 80 gives oy 30.
  if (r.y < a.y) oy -= a.y - r.y;
  if (r.y + r.height > a.y + a.height) oy += (r.y + r.height) - (a.y + a.height);
  if (r.x < a.x) ox -= a.x - r.x;
  if (r.x + r.width > a.x + a.width) ox += (r.x + r.width) - (a.x + a.width);
  // Negative results are clamped to 0.
  return AreaOffset{area->widget_index, {std::max(ox, 0.0f), std::max(oy, 0.0f)}};
}

namespace {

// Scrolls the list holding the row `key` just enough to show it, the way the arrow keys do;
// false when no list holds it.
bool scroll_row_into_view(SurfaceState& s, std::uint64_t key) {
  for (const auto& area : s.scroll_regions) {
    auto rows = s.scroll_items.find(area.widget_index);
    if (rows == s.scroll_items.end()) continue;
    for (const auto& row : rows->second) {
      // Rows match on the low 32 bits of the key alone.
      if ((row.key & 0xffffffffu) != (key & 0xffffffffu)) continue;
      auto offset = s.scroll_offsets.count(area.widget_index) ? s.scroll_offsets[area.widget_index]
                                                              : std::pair<float, float>{0.0f, 0.0f};
      const float y = scroll_to_show(offset.second, area.rect.height, row.top, row.height);
      // Only a changed offset marks the surface for redraw; true is returned either way, because
      // the row was found.
      if (y != offset.second) {
        s.scroll_offsets[area.widget_index] = {offset.first, y};
        s.needs_redraw = true;
        s.full_damage = true;
      }
      return true;
    }
  }
  return false;
}

}  // namespace

void scroll_into_view(SurfaceState& s, std::optional<std::uint64_t> key,
                      const std::optional<Rect>& rect) {
  // A list row is scrolled through its list first; the rectangle is used only when no list holds
  // the key.
  if (key && scroll_row_into_view(s, *key)) return;
  if (!rect) return;
  auto shown = offset_showing(s.scroll_regions, s.scroll_offsets, *rect);
  if (!shown) return;
  // operator[] creates a (0, 0) entry for an area without one, before the comparison.
  auto& offset = s.scroll_offsets[shown->area];
  if (offset == shown->offset) return;
  offset = shown->offset;
  s.needs_redraw = true;
  s.full_damage = true;
}

}  // namespace fenra
