#pragma once
// Lays out and draws one widget tree onto a canvas in a single walk, recording what input,
// damage tracking and the accessibility tree need: hit regions, scroll regions, accessible
// nodes and the rows of scroll views. Scroll offsets and scroll layers persist between frames,
// keyed by widget index (elements numbered in drawing order).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "canvas/canvas.h"
#include "fenra/element.h"

namespace fenra {

struct ScrollLayer {
  std::unique_ptr<Canvas> canvas;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct ListRow {
  std::uint64_t widget_index = 0;
  float top = 0;  // in the scroll view's content coordinates
  float height = 0;
  bool operator==(const ListRow&) const = default;
};

struct DrawState {
  std::optional<std::uint64_t> focused;
  std::optional<std::uint64_t> hovered;
  std::optional<std::uint64_t> pressed;
  std::vector<HitRegion> hit_regions;
  std::vector<ScrollRegion> scroll_regions;
  // The previous frame's hit regions, where anchored elements find their anchor.
  std::vector<HitRegion> anchor_regions;
  std::vector<AccessibleNode> accessible_nodes;
  std::map<std::uint64_t, std::uint64_t> carets;
  std::map<std::uint64_t, std::uint64_t> anchors;
  std::map<std::uint64_t, std::pair<float, float>> scroll_offsets;
  std::map<std::uint64_t, ScrollLayer> scroll_layers;
  std::map<std::uint64_t, std::vector<ListRow>> list_rows;
  // The regions lying wholly above or below their scroll areas (no hit region of theirs is
  // kept), at the surface position they would have: assistive technologies still reach them.
  std::vector<HitRegion> hidden_regions;
  // The text fields drawn as bullets (password fields not revealed), by widget index.
  std::set<std::uint64_t> masked_fields;
  std::uint32_t disabled_depth = 0;
  bool debug = false;
  // The areas a partial frame repaints (surface coordinates); drawing wholly outside them is
  // skipped, while numbering and recording go on as usual. None: draw everything.
  std::optional<std::vector<Rect>> repaint;
  // Told of every element the walk places, just before it is drawn: the element, its rectangle
  // and the canvas it goes on (inside a scroll view or layer, that one's own canvas). Layout
  // checks learn from it what went where; when empty nobody is told.
  std::function<void(const Element&, Rect, const Canvas&)> placed;
};

// Draws `element` in `rect`; returns the next free widget index.
std::uint64_t draw_layout(const Element& element, Canvas& canvas, Rect rect, DrawState& state,
                          std::uint64_t index);

// What a screen reader reads for a row: its name (the label, else the title), then its detail
// and its subtitle, each after a comma ("Used, 20.2 GB"), as a slider's name carries its value.
std::string list_item_name(const Element::ListItem& item);

// Pixel side of an off-screen layer for a float extent: at least 1, and a non-finite or huge
// extent (a child measured at unbounded width) never becomes an allocation of that size.
std::uint32_t layer_side(float extent);
inline constexpr std::uint32_t kMaxLayerSide = 16384;

}  // namespace fenra
