#pragma once
// What a surface keeps from one drawn frame to the next: the interaction state input sets, the
// state as it was when last drawn, the hit regions of the last frame, the caches lent to the
// drawing walk, and the close button of the title bar.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "draw/layout.h"

namespace fenra {

struct FrameRecord {
  std::optional<std::uint64_t> hovered;
  std::optional<std::uint64_t> pressed;
  std::optional<std::uint64_t> focused;
  std::optional<std::uint64_t> drawn_hovered;
  std::optional<std::uint64_t> drawn_pressed;
  std::optional<std::uint64_t> drawn_focused;
  std::vector<HitRegion> hit_regions;
  std::vector<ScrollRegion> scroll_regions;
  std::vector<AccessibleNode> accessible_nodes;
  // Carets, anchors, scroll offsets, scroll layers and list rows, moved into the walk's state
  // for one frame and back afterwards.
  DrawState caches;
  Rect close_button;
};

}  // namespace fenra
