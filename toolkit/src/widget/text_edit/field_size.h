#pragma once
// The room a single-line text field takes: its own width and height, widened in proportion when
// its text is drawn larger than the size it was given in (a raised text scale, or a font sized
// on the logical viewport drawn on a denser buffer), and never shorter than its line needs where
// the drawing sets it (single_line_least_height). Layout asks here; the drawing places the line
// with the same baseline.

#include <utility>

#include "canvas/canvas.h"
#include "fenra/element.h"

namespace fenra {

// Width and height of a single-line field where `available` is the width it may use.
std::pair<float, float> single_line_field_size(const Element::TextField& field, Canvas& canvas,
                                               float available);

}  // namespace fenra
