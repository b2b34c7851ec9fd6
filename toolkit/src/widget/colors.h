#pragma once
// Colours of the stock widgets, read from the active theme on every call with fixed fallbacks,
// and the small widgets with drawing routines of their own: window-control glyphs, progress
// bars, spinners, custom-drawn areas; image sizing, clip intersection and shadow reach.

#include <utility>
#include <vector>

#include "draw/canvas.h"
#include "fenra/element.h"

namespace fenra {

Color accent_color();
Color accent_shade_color();
Color selection_color();
Color text_primary_color();
Color text_secondary_color();
Color hover_wash_color();
Color press_wash_color();
Color surface_alt_color();
Color divider_color();
Color bg_page_color();
Color window_control_icon_color();
Color window_control_hover_color();
Color window_control_pressed_color();
Color window_control_focus_color();
Color window_control_close_hover_color();
Color window_control_close_icon_color();

inline Color with_alpha(Color c, float a) {
  c.a = a;
  return c;
}

Element::Divider themed_divider();

void draw_window_control_glyph(Canvas& canvas, WindowControlKind kind, Rect rect, Color color);
void draw_progress_bar(const Element::ProgressBar& bar, Canvas& canvas, Rect rect);
void draw_spinner(const Element::Spinner& spinner, Canvas& canvas, Rect rect);
void draw_custom_paint(const Element::CustomPaint& paint, Canvas& canvas, Rect rect);
std::pair<float, float> measure_image(const Element::Image& image, const Canvas& canvas,
                                      float available_width);

// The parts of rect inside the clip rectangles; [rect] when there is no clip. An empty result
// means nothing of rect is visible: callers must then draw nothing, since an empty clip list
// means "unclipped" to the canvas.
std::vector<Rect> intersect_clip_rects(const std::vector<Rect>& clips, Rect rect);

// How far a surface token's outer shadows reach beyond its box (0 for an unknown token).
float shadow_extent(const std::string& token);

}  // namespace fenra
