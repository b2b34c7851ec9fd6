#pragma once
// What the surface code asks of a surface's canvas; the drawing code provides these.

#include <cstdint>

namespace fenra {

class Canvas;
void canvas_set_scale(Canvas& canvas, float scale);
// Reallocates the canvas for width x height buffer pixels (both above 0).
void canvas_resize(Canvas& canvas, std::uint32_t width, std::uint32_t height);

}  // namespace fenra
