#pragma once
// Draws every ready surface and presents it.

#include "event_loop/app_data.h"
#include "fenra/geometry.h"

namespace fenra {

void render_frame(AppData& app);

// The colour a surface is cleared to before the widget tree is drawn.
Color page_colour();

// Fills a width x height ARGB8888 (premultiplied, little-endian) buffer with one colour.
void fill_argb(std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t stride,
               Color c);

}  // namespace fenra
