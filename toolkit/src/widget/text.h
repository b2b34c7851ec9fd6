#pragma once
// Labels: measuring and drawing the Text element, shortening one-line labels with "...", the
// font size of text fields, and the line layout of rich text with its link positions.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "draw/canvas.h"
#include "fenra/element.h"

namespace fenra {

// Ascent and line height from the primary font at resolved size s (0.8 s and s without
// metrics).
struct TextLineMetrics {
  float ascent = 0;
  float line_height = 0;
};
TextLineMetrics text_line_metrics(const Canvas& canvas, float size);

// The theme family's font when a family is set and found, else none (primary with fallback).
std::optional<FontHandle> element_font(Canvas& canvas, const std::optional<std::string>& family,
                                       std::uint16_t weight, FontStyle style);

std::pair<float, float> measure_text_element(const Element::Text& text, Canvas& canvas,
                                             float available_width);
void draw_text_element(const Element::Text& text, Canvas& canvas, Rect rect);

std::vector<std::string> wrap_text(std::string_view text, Canvas& canvas,
                                   const std::optional<FontHandle>& font, float size,
                                   float max_width);
std::string ellipsize_text(Canvas& canvas, std::string_view text, float size, float max_width);
float text_field_font_size(const Canvas& canvas, const std::optional<Length>& size);

struct RichTextLine {
  std::string text;
  // One source byte offset per character of text, then the end of the last word.
  std::vector<std::size_t> offsets;
};
std::vector<RichTextLine> rich_text_layout(std::string_view text, Canvas& canvas,
                                           const std::optional<FontHandle>& font, float size,
                                           float max_width);
// Where the source range [start, end) falls in the line: the byte position in the line text
// and the covered part of it.
std::optional<std::pair<std::size_t, std::string>> rich_text_slice(const RichTextLine& line,
                                                                   std::size_t start,
                                                                   std::size_t end);

}  // namespace fenra
