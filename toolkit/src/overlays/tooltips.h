#pragma once
// Tooltips: a pending tooltip armed by pointer hover becomes the shown one when its delay is
// over, and the shown one is described as a full-size, input-transparent overlay on the
// compositor's overlay layer with a rounded bubble next to the widget.

#include <cstdint>
#include <optional>
#include <string_view>

#include <chrono>

#include "surfaces/overlay.h"
#include "overlays/overlay_record.h"
#include "surfaces/surface_records.h"

namespace fenra {

// The low 32 bits of SipHash-1-3 with keys (0, 0) over `bytes` followed by one 0xFF byte:
// a stable id for a named toolkit surface.
std::int32_t named_surface_id(std::string_view name);

// The tooltip overlay's id: the named id of "fenra-tooltip", the same in every run.
OverlayId tooltip_overlay_id();

// Drops the tooltip waiting to show and the one shown (marking the overlays for a new list when
// one was shown).
void drop_tooltips(ToolkitOverlays& own);

// Makes a pending tooltip whose show time has come the current one (marking the overlays and
// the main window for a new frame).
void promote_pending_tooltip(ToolkitOverlays& own, SurfaceState& main,
                             std::chrono::steady_clock::time_point now);

// Where the bubble goes, in buffer pixels of the overlay (whose origin is the main window's).
struct TooltipGeometry {
  float x = 0, y = 0;
  float width_estimate = 0, height_estimate = 0;
};
struct TooltipPlacementInput {
  Rect widget;                                // buffer pixels of the widget's surface
  float surface_scale = 1;                    // that surface's scale (P)
  float offset_x = 0, offset_y = 0;           // that surface's place in the main window, logical
  float scale = 1;                            // the overlay's scale (s)
  float window_width = 0, window_height = 0;  // main window, logical
  std::size_t characters = 0;                 // Unicode scalar values of the text
  float text_scale = 1;
};
TooltipGeometry place_tooltip(const TooltipPlacementInput& in);

// The overlay that shows the current tooltip; none when no tooltip is shown or the surface it
// was armed on is gone.
std::optional<Overlay> build_tooltip_overlay(const ToolkitOverlays& own,
                                             const SurfaceRecords& surfaces);

}  // namespace fenra
