#pragma once
// Drawing of a text field: its box, selection, text or mask or placeholder, caret and the
// reveal toggle of a password field.

#include <cstdint>

#include "canvas/canvas.h"
#include "fenra/element.h"

namespace fenra {

void draw_text_field(const Element::TextField& field, Canvas& canvas, Rect rect, bool focused,
                     std::uint64_t caret, std::uint64_t anchor);

}  // namespace fenra
