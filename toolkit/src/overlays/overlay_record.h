#pragma once
// The toolkit's own overlays of a run: the list the frame pass draws and the tooltip waiting
// to show or showing.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "surfaces/overlay.h"
#include "surfaces/surface_id.h"

namespace fenra {

struct Tooltip {
  std::string text;
  SurfaceId anchor;
  std::optional<std::chrono::steady_clock::time_point> show_at;
  std::optional<std::uint64_t> key;  // the hovered widget the tooltip belongs to
  Rect rect;                         // that widget's rectangle, buffer pixels
};

struct ToolkitOverlays {
  // The overlays the frame pass draws, rebuilt when `dirty` is set.
  std::optional<std::vector<Overlay>> wanted;
  bool dirty = true;
  std::optional<Tooltip> pending_tooltip;
  std::optional<Tooltip> current_tooltip;
};

}  // namespace fenra
