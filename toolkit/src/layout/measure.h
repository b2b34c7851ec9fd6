#pragma once
// How large an element wants to be at a given available width, in buffer pixels. The drawing
// walk asks this of every child before it places it.

#include <cstdint>
#include <utility>
#include <vector>

#include "canvas/canvas.h"
#include "fenra/element.h"

namespace fenra {

using Size2 = std::pair<float, float>;

Size2 measure_element(const Element& element, Canvas& canvas, float available_width);
Size2 measure_spacer(const Element::Spacer& spacer, const Canvas& canvas);
Size2 measure_divider(const Element::Divider& divider, const Canvas& canvas, float available_width);

// The widest natural width among the elements (0 for none); views that take any width they are
// given contribute 0.
float measure_children(const std::vector<Element>& children, Canvas& canvas, float available_width);
float measure_child_slots(const std::vector<Element::StackSlot>& slots, Canvas& canvas,
                          float available_width);

// The column layout of a wrap grid at an available width: columns, cell width, resolved gaps
// and padding, and the width the grid takes. At an unbounded width the grid takes its
// natural width (cells side by side) instead of an infinite one.
struct WrapGridColumns {
  std::uint64_t columns = 0;
  float cell_width = 0;
  float gap = 0, row_gap = 0, padding = 0;
  float width = 0;
};
WrapGridColumns wrap_grid_columns(const Element::WrapGrid& grid, Canvas& canvas,
                                  float available_width);

// The one width that the widest of `widths` are held to so that all fit in `available`: the
// narrower ones keep theirs. Infinite when all fit as they are.
float common_width(const std::vector<float>& widths, float available);

// What a row gives the children it places side by side, measured `widths` wide, when
// `available` is what its width leaves them: their own widths when they fit, else the widest
// held to one common width, so that each takes its share of the row rather than pushing the
// others out of it.
std::vector<float> row_shares(const std::vector<float>& widths, float available);

// How a row sets the children it lists (neither spacers nor expanded ones), measured `widths`
// wide, when `available` is what its width leaves them beside each other: side by side at the
// widths `given` (a row that shrinks its widest takes the side padding of labelled buttons
// first, then their size, and holds the widest to one width only then), or, for a row set one
// per line where its children would be cut, one under the other.
struct RowPlacing {
  std::vector<float> given;
  bool one_per_line = false;
};
RowPlacing row_placing(const Element::Row& row, Canvas& canvas,
                       const std::vector<const Element*>& listed, const std::vector<float>& widths,
                       float available);

}  // namespace fenra
