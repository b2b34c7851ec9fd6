#pragma once
// Line layout of RichText: words joined by single spaces, line feeds forcing breaks, and where
// each character of a line comes from in the source text so that links can be placed.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "canvas/canvas.h"
#include "fenra/element.h"
#include "widget/text.h"

namespace fenra {

struct RichTextLine {
  std::string text;
  // One byte offset into the source per character of text (a joining space takes the offset of
  // the word after it), then the end offset of the line's last word.
  std::vector<std::size_t> offsets;
};

std::vector<RichTextLine> rich_text_layout(std::string_view text, Canvas& canvas,
                                           const std::optional<FontHandle>& font, float size,
                                           float max_width);

// The part of a line that comes from source bytes [start, end): its byte position in the line
// text and a copy of it; none when no character of the line comes from that range.
std::optional<std::pair<std::size_t, std::string>> rich_text_slice(const RichTextLine& line,
                                                                   std::size_t start,
                                                                   std::size_t end);

// A RichText element laid out once per frame: what drawing it and placing its links' hit regions
// both read.
struct RichTextBox {
  std::optional<FontHandle> font;
  float size = 0;  // resolved text size
  TextLineMetrics metrics;
  std::vector<RichTextLine> lines;
};
RichTextBox lay_out_rich_text(const Element::RichText& text, Canvas& canvas, float width);

// Draws the lines with each link's part in the link colour and underlined.
void draw_rich_text(const RichTextBox& box, const Element::RichText& text, Canvas& canvas,
                    Rect rect);

}  // namespace fenra
