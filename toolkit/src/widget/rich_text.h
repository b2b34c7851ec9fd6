#pragma once
// Line layout of RichText: words joined by single spaces, line feeds forcing breaks, and where
// each character of a line comes from in the source text so that links can be placed.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "canvas/canvas.h"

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

}  // namespace fenra
