#include "input/keyboard/nav.h"

#include <algorithm>

namespace fenra {

std::optional<std::uint64_t> next_in_focus_order(const std::vector<std::uint64_t>& focusable,
                                                 std::optional<std::uint64_t> focused,
                                                 bool forward) {
  if (focusable.empty()) return std::nullopt;
  auto it = focused ? std::find(focusable.begin(), focusable.end(), *focused) : focusable.end();
  if (it == focusable.end()) return forward ? focusable.front() : focusable.back();
  std::size_t i = static_cast<std::size_t>(it - focusable.begin());
  std::size_t n = focusable.size();
  return focusable[forward ? (i + 1) % n : (i + n - 1) % n];
}

float scroll_to_show(float y, float h, float top, float height) {
  if (top < y) return top;
  if (top + height > y + h) return std::max(top + height - h, 0.0f);
  return y;
}

bool move_in_list(SurfaceState& s, bool down) {
  for (auto area = s.scroll_regions.rbegin(); area != s.scroll_regions.rend(); ++area) {
    auto found = s.scroll_items.find(area->widget_index);
    if (found == s.scroll_items.end() || found->second.empty()) continue;
    const auto& items = found->second;
    const std::size_t n = items.size();
    std::size_t target = down ? 0 : n - 1;
    for (std::size_t i = 0; i < n; ++i) {
      if (s.hovered_key && *s.hovered_key == items[i].key) {
        target = down ? std::min(i + 1, n - 1) : (i == 0 ? 0 : i - 1);
        break;
      }
    }
    const auto& item = items[target];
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

}  // namespace fenra
