#pragma once
// The stock look of the leaf widgets: buttons, images, sliders, level bars, switches, dividers,
// check boxes, radio buttons, settings rows and window-control buttons; text fields, labels,
// progress bars, spinners and custom areas through their own routines.

#include <cstdint>

#include "draw/canvas.h"
#include "fenra/element.h"

namespace fenra {

struct WidgetFlags {
  bool focused = false;
  bool hovered = false;
  bool pressed = false;
  std::uint64_t caret = 0;
  std::uint64_t anchor = 0;
};

void draw_widget(const Element& element, Canvas& canvas, Rect rect, const WidgetFlags& flags);

// The slider knob's side: the track runs between the knob's centres at both ends, so input
// must map a pointer position with the same size the drawing used.
float slider_knob_size(const Canvas& canvas);

// Fills with a paint; the software canvas draws a gradient as its first stop's colour.
void fill_paint_rect(Canvas& canvas, Rect rect, const Paint& paint, float radius);
void fill_paint_rect_radii(Canvas& canvas, Rect rect, const Paint& paint, CornerRadii radii);

}  // namespace fenra
