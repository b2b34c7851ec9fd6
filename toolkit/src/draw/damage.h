#pragma once
// Which parts of a surface a frame must repaint and report. Interaction feedback (hover, press,
// focus) that changes only a few widgets repaints just their hit rectangles; a full frame still
// reports only those rectangles while no widget has moved.

#include <cstdint>
#include <optional>
#include <vector>

#include "fenra/element.h"

namespace fenra {

struct InteractionPair {
  std::optional<std::uint64_t> drawn;
  std::optional<std::uint64_t> current;
};

// The damage of a partial frame, or none when a full frame is needed. `pairs` are hover, press
// and focus in that order; rectangles are rounded outwards and clamped to the buffer.
std::optional<std::vector<Rect>> interaction_damage(const std::vector<HitRegion>& regions,
                                                    const std::vector<InteractionPair>& pairs,
                                                    std::uint32_t width, std::uint32_t height);

// The damage of a full frame; empty means the whole buffer.
std::vector<Rect> full_frame_damage(const std::vector<HitRegion>& previous,
                                    const std::vector<HitRegion>& current,
                                    const std::vector<InteractionPair>& pairs, bool force_full,
                                    std::uint32_t width, std::uint32_t height);

}  // namespace fenra
