#pragma once
// What the layout walk records for a leaf widget besides its pixels, by kind: whether it takes
// the keyboard focus, the accessible node of a widget that only shows something, and what the
// hit region of one that takes input carries (name, tooltip, id, how far it reaches, cursor).

#include <cstdint>
#include <optional>

#include "cursor-shape-v1-client-protocol.h"
#include "layout/cursor_index.h"
#include "fenra/element.h"

namespace fenra {

// Whether a widget of this kind takes the keyboard focus (and so draws focused when it has it).
bool leaf_takes_focus(const Element& e);

// The accessible node of a text, image, divider or progress bar in `rect`; none for a text
// with nothing to read and for every other kind.
std::optional<AccessibleNode> leaf_accessible_node(const Element& e, Rect rect, bool disabled);

// How a widget's hit region sits beyond its name and id.
struct LeafHitTarget {
  float margin = 0;  // how far the region reaches past the widget on each side
  std::uint8_t cursor = cursor_index(WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_POINTER);
  bool can_focus = true;
  // A text field drawn as bullets: presses hit-test the characters as drawn.
  bool masked = false;
};

// For a widget that takes input, fills in the name, tooltip and id of its hit region and says
// how the region sits; none for a widget that takes no input (a read-only text field among
// them).
std::optional<LeafHitTarget> leaf_hit_target(const Element& e, HitRegion& r);

}  // namespace fenra
