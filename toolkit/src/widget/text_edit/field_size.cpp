#include "widget/text_edit/field_size.h"

#include <algorithm>

#include "widget/text.h"

namespace fenra {

std::pair<float, float> single_line_field_size(const Element::TextField& field, Canvas& canvas,
                                               float available) {
  const float font_size = text_field_font_size(canvas, field.text_size);
  // A width is given for text at the given size: as the text grows past it, so does the field,
  // so that it shows as much of its value as it was made for.
  float grow = 1;
  if (field.text_size) {
    const float given = canvas.resolve_length(*field.text_size);
    if (given > 0) grow = std::max(canvas.scale() * font_size / given, 1.0f);
  }
  const float width =
      field.width ? std::min(canvas.resolve_length(*field.width) * grow, available) : available;
  const float height =
      field.height ? canvas.resolve_length(*field.height) : canvas.responsive_size(48);
  return {width, std::max(height, single_line_least_height(canvas, font_size))};
}

}  // namespace fenra
