#pragma once
// What a surface keeps from one drawn frame to the next: the interaction state input sets, the
// state as it was when last drawn, the hit regions of the last frame, the caches lent to the
// drawing walk, and the close button of the title bar.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "layout/layout.h"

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
  // Frames are numbered; a reused buffer that holds frame k only needs the areas damaged since
  // k copied into it. The damage of the last few frames (empty: the whole buffer) and which
  // frame each known buffer holds.
  std::uint64_t frame_number = 0;
  std::deque<std::pair<std::uint64_t, std::vector<Rect>>> recent_damage;
  std::map<const void*, std::uint64_t> buffer_frames;
};

}  // namespace fenra
