#include "widget/text_edit/field_size.h"

#include <algorithm>

#include "text/system_fonts.h"
#include "widget/text.h"

namespace fenra {

float single_line_baseline(float y, float height, float font_size) {
  return y + (font_size + height) / 2 - 2;
}

float single_line_least_height(Canvas& canvas, float font_size) {
  const float px = canvas.scale() * font_size;
  float ascent = 0.8f * px, descent = 0.2f * px;
  const FontHandle f = primary_font().font;
  if (f && f->line_metrics() && f->units_per_em() > 0) {
    const float k = px / static_cast<float>(f->units_per_em());
    ascent = f->line_metrics()->ascent * k;
    descent = -f->line_metrics()->descent * k;
  }
  // The baseline sits (font_size + h) / 2 - 2 below the top: the ascent must fit above it and
  // the descent below it.
  return std::max(2 * ascent + 4 - font_size, font_size - 4 + 2 * descent);
}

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
