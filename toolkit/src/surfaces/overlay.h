#pragma once
// The description of one wanted overlay surface: what it shows, how large it is and where it
// lives (a popup on a widget of the main window, a layer-shell surface or a separate window).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "surfaces/surface_id.h"
#include "surfaces/surface_state.h"
#include "fenra/element.h"
#include "fenra/length.h"

namespace fenra {

// Ordered bottom to top; `Window` makes an xdg-shell window instead of a layer surface.
enum class OverlayLayer : std::uint8_t {
  Background = 0,
  Bottom = 1,
  Window = 2,
  Top = 3,
  Overlay = 4
};

struct Overlay {
  // Present: the input region is exactly these rectangles (empty = input passes through).
  std::optional<std::vector<InputRect>> input_region;
  Element content;
  Length width = Length::px(0);
  Length height = Length::px(0);
  // Present: the overlay is a popup anchored to the main-window widget with this id.
  std::optional<WidgetId> anchor_widget;
  // Layer-shell anchor edges: top, bottom, left, right.
  std::array<bool, 4> anchor{false, false, false, false};
  OverlayId id;
  std::int32_t exclusive_zone = 0;  // buffer pixels; 0 and below passed on unchanged
  bool keyboard = false;            // true: exclusive keyboard, false: on-demand
  OverlayLayer layer = OverlayLayer::Overlay;
};

}  // namespace fenra
