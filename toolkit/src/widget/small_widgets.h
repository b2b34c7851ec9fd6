#pragma once
// Small widgets with drawing routines of their own (window-control glyphs, progress bars,
// spinners, custom-drawn areas), image sizing, clip intersection, the reach of a surface
// token's shadows and a combo box's id list. Coordinates are buffer pixels.

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "canvas/canvas.h"
#include "fenra/element.h"
#include "fenra/theme_model.h"

namespace fenra {

// A theme icon ("window/close" …) when the theme has one, else a vector glyph.
void draw_window_control_glyph(Canvas& canvas, WindowControlKind kind, Rect rect, Color color);
// The icon size a window-control rectangle asks for.
std::uint32_t window_control_icon_size(Rect rect);

void draw_progress_bar(const Element::ProgressBar& bar, Canvas& canvas, Rect rect);
void draw_spinner(const Element::Spinner& spinner, Canvas& canvas, Rect rect);
void draw_custom_paint(const Element::CustomPaint& element, Canvas& canvas, Rect rect);

// (width, height) of an image element for an available width.
std::pair<float, float> measure_image(const Element::Image& image, const Canvas& canvas,
                                      float available_width);

// The parts of rect inside the clip; [rect] when there is no clip, empty when none is visible.
std::vector<Rect> intersect_clip_rects(const std::vector<Rect>& clips, Rect rect);

// How far outer shadows reach beyond the rectangle they are drawn for; 0 without shadows.
float shadows_extent(const std::vector<Shadow>& shadows);
// The same for a surface token's outer shadows; 0 for an unknown token.
float shadow_extent(std::string_view token);

// The line a divider draws, in buffer pixels: its own thickness, else one responsive pixel.
float divider_thickness(const Element::Divider& divider, const Canvas& canvas);

}  // namespace fenra
