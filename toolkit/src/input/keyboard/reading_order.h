#pragma once
// The widgets of a surface in reading order: the hit regions as drawn, with those scrolled
// wholly out of their scroll areas put back at their place. Drawing numbers widgets in the
// order it walks them, so a hidden widget goes before the first drawn one with a higher
// number. Tab walks this order, and the accessibility tree lists it.

#include <utility>
#include <vector>

#include "fenra/element.h"

namespace fenra {

// Each widget with whether it is hidden (scrolled out of view).
std::vector<std::pair<const HitRegion*, bool>> widgets_in_reading_order(
    const std::vector<HitRegion>& drawn, const std::vector<HitRegion>& hidden);

// The keys Tab moves through: the focusable widgets in reading order, hidden ones included.
std::vector<std::uint64_t> focus_order_keys(const std::vector<HitRegion>& drawn,
                                            const std::vector<HitRegion>& hidden);

}  // namespace fenra
