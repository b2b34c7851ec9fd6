/*
 * Splits UTF-8 text into words at white space and line feeds, then packs them greedily into lines
 * joined by single spaces. For each line it records the source byte offset of every character.
 * rich_text_slice maps a source byte range back onto a line through those offsets. draw_rich_text
 * uses that mapping to redraw each link's part over the plain line in the link colour, with an
 * underline.
 */
#include "widget/rich_text.h"

#include "text/canvas_text.h"
#include "widget/text.h"

namespace fenra {

namespace {

// A run of non-space characters, as the half-open range [first_char, end_char) of decoded
// characters.
struct Word {
  std::size_t first_char, end_char;  // character indexes
};

}  // namespace

std::vector<RichTextLine> rich_text_layout(std::string_view text, Canvas& canvas,
                                           const std::optional<FontHandle>& font, float size,
                                           float max_width) {
  const DecodedText d = decode_utf8(text);
  std::vector<Word> words;
  std::vector<std::size_t> forced;  // word counts after which a line feed breaks
  std::optional<std::size_t> start;
  for (std::size_t i = 0; i < d.chars.size(); ++i) {
    const char32_t c = d.chars[i];
    if (c == U'\n' || is_white_space(c)) {
      if (start) words.push_back({*start, i});
      start.reset();
      // A line feed records how many words come before it. Consecutive feeds record the same
      // count, so they give one break, not an empty line.
      if (c == U'\n') forced.push_back(words.size());
    } else if (!start) {
      start = i;
    }
  }
  // Closes a word that runs to the end of the text.
  if (start) words.push_back({*start, d.chars.size()});

  auto bytes_of = [&](const Word& w) {
    return text.substr(d.offsets[w.first_char], d.offsets[w.end_char] - d.offsets[w.first_char]);
  };
  // One space's width, counted between each pair of words on a line.
  const float space = canvas.measure_text_with_font(" ", font, size);
  std::vector<RichTextLine> lines;
  std::vector<Word> current;
  float width = 0;
  // Called only while current holds words. The closing push is the last word's end offset, so
  // offsets ends up one longer than the line's characters.
  auto flush = [&] {
    RichTextLine line;
    for (std::size_t k = 0; k < current.size(); ++k) {
      const Word& w = current[k];
      if (k > 0) {
        line.text += ' ';
        line.offsets.push_back(d.offsets[w.first_char]);
      }
      line.text += bytes_of(w);
      for (std::size_t i = w.first_char; i < w.end_char; ++i) line.offsets.push_back(d.offsets[i]);
    }
    line.offsets.push_back(d.offsets[current.back().end_char]);
    lines.push_back(std::move(line));
    current.clear();
  };
  std::size_t forced_at = 0;
  for (std::size_t n = 0; n < words.size(); ++n) {
    const float w = canvas.measure_text_with_font(bytes_of(words[n]), font, size);
    if (current.empty()) {
      current.push_back(words[n]);
      width = w;
    } else if (!(max_width > 0) || space + width + w <= max_width) {
      current.push_back(words[n]);
      width += space + w;
    } else {
      flush();
      current.push_back(words[n]);
      width = w;
    }
    while (forced_at < forced.size() && forced[forced_at] < n + 1) ++forced_at;
    if (forced_at < forced.size() && forced[forced_at] == n + 1) {
      if (!current.empty()) flush();
      width = 0;
    }
  }
  if (!current.empty()) flush();
  // Text with no words still yields one empty line whose only offset is 0.
  if (lines.empty()) lines.push_back(RichTextLine{"", {0}});
  return lines;
}

std::optional<std::pair<std::size_t, std::string>> rich_text_slice(const RichTextLine& line,
                                                                   std::size_t start,
                                                                   std::size_t end) {
  const DecodedText d = decode_utf8(line.text);
  std::optional<std::size_t> first, last;
  // Character i of the line text came from source byte line.offsets[i]. The first and last
  // matching characters bound the slice.
  for (std::size_t i = 0; i < d.chars.size() && i < line.offsets.size(); ++i) {
    const std::size_t o = line.offsets[i];
    if (start <= o && o < end) {
      if (!first) first = i;
      last = i;
    }
  }
  if (!first) return std::nullopt;
  // Character indexes become byte positions in the line text. For "go home" with offsets
  // {0,1,3,3,4,5,6,7}, the range [4,7) matches characters 4–6 and gives byte 4, "ome".
  const std::size_t from = d.offsets[*first], to = d.offsets[*last + 1];
  return std::make_pair(from, line.text.substr(from, to - from));
}

// width is passed as max_width, so a width of zero or less breaks lines only at line feeds.
RichTextBox lay_out_rich_text(const Element::RichText& rt, Canvas& canvas, float width) {
  RichTextBox box;
  box.size = canvas.resolve_text_length(rt.size);
  box.font = text_element_font(canvas, rt.family, rt.weight, rt.style);
  box.metrics = text_line_metrics(canvas, box.font, box.size);
  box.lines = rich_text_layout(rt.text, canvas, box.font, box.size, width);
  return box;
}

void draw_rich_text(const RichTextBox& box, const Element::RichText& rt, Canvas& canvas,
                    Rect rect) {
  const float fs = box.size;
  for (std::size_t i = 0; i < box.lines.size(); ++i) {
    const RichTextLine& line = box.lines[i];
    // Lines sit one line_height apart, and the first baseline is one ascent below the top.
    float baseline = rect.y + box.metrics.ascent + box.metrics.line_height * static_cast<float>(i);
    canvas.draw_text_with_font(line.text, rt.color, box.font, rect.x, baseline, fs);
    for (const auto& link : rt.links) {
      auto part = rich_text_slice(line, link.start, link.end);
      if (!part || part->second.empty()) continue;
      // The link part starts after the line's bytes before it, measured in the same font and size.
      float x = rect.x + canvas.measure_text_with_font(
                             std::string_view(line.text).substr(0, part->first), box.font, fs);
      float w = canvas.measure_text_with_font(part->second, box.font, fs);
      canvas.draw_text_with_font(part->second, rt.link_color, box.font, x, baseline, fs);
      // The underline sits 2 pixels below the baseline, 1 wide, across the part's measured width.
      canvas.draw_line(rt.link_color, x, baseline + 2, x + w, baseline + 2, 1);
    }
  }
}

}  // namespace fenra
