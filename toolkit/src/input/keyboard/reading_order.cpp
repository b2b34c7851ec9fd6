/*
 * Merges the drawn regions with the hidden ones by widget_index. Hidden regions are stable-sorted
 * by index, and each is placed before the first drawn region with a higher index; any left over go
 * at the end. Drawn regions keep their given order and are not sorted themselves. focus_order_keys
 * keeps only the focusable widgets of that sequence.
 */
#include "input/keyboard/reading_order.h"

#include <algorithm>

namespace fenra {

std::vector<std::pair<const HitRegion*, bool>> widgets_in_reading_order(
    const std::vector<HitRegion>& drawn, const std::vector<HitRegion>& hidden) {
  std::vector<const HitRegion*> out_of_view;
  out_of_view.reserve(hidden.size());
  for (const auto& r : hidden) out_of_view.push_back(&r);
  std::stable_sort(
      out_of_view.begin(), out_of_view.end(),
      [](const HitRegion* a, const HitRegion* b) { return a->widget_index < b->widget_index; });
  std::vector<std::pair<const HitRegion*, bool>> out;
  out.reserve(drawn.size() + out_of_view.size());
  auto next = out_of_view.begin();
  for (const auto& r : drawn) {
    // Strict < puts a hidden region whose index equals a drawn one's after the drawn one.
    for (; next != out_of_view.end() && (*next)->widget_index < r.widget_index; ++next)
      out.emplace_back(*next, true);
    out.emplace_back(&r, false);
  }
  for (; next != out_of_view.end(); ++next) out.emplace_back(*next, true);
  return out;
}

std::vector<std::uint64_t> focus_order_keys(const std::vector<HitRegion>& drawn,
                                            const std::vector<HitRegion>& hidden) {
  std::vector<std::uint64_t> keys;
  for (const auto& [r, out_of_view] : widgets_in_reading_order(drawn, hidden))
    if (r->focusable) keys.push_back(r->widget_index);
  return keys;
}

}  // namespace fenra
