#include "widget/text.h"

#include <algorithm>
#include <cmath>

#include "event_loop/text_scale.h"
#include "layout/length.h"
#include "render/text.h"
#include "system_fonts.h"

namespace fenra {
namespace {

bool is_white_space(char32_t c) {
  return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

float resolved_size(const Canvas& canvas, const Length& size) {
  return resolve_text_length(canvas, size);
}

// Shortens `text` so that its characters' widths (from `advance`) fit the budget, then "...".
template <class Advance>
std::string shorten(std::string_view text, float budget, Advance advance) {
  auto dec = decode_utf8(text);
  float sum = 0;
  std::size_t keep = 0;
  for (std::size_t i = 0; i < dec.chars.size(); ++i) {
    float w =
        advance(text.substr(dec.offsets[i], dec.offsets[i + 1] - dec.offsets[i]), dec.chars[i]);
    if (sum + w > budget) break;
    sum += w;
    keep = dec.offsets[i + 1];
  }
  return std::string(text.substr(0, keep)) + "...";
}

}  // namespace

TextLineMetrics text_line_metrics(const Canvas& canvas, float size) {
  auto primary = primary_font();
  if (primary.font) {
    auto lm = primary.font->line_metrics();
    auto upem = primary.font->units_per_em();
    if (lm && upem > 0) {
      float k = canvas.scale() * size / static_cast<float>(upem);
      return {lm->ascent * k, lm->line_advance() * k};
    }
  }
  return {0.8f * size, size};
}

std::optional<FontHandle> element_font(Canvas& canvas, const std::optional<std::string>& family,
                                       std::uint16_t weight, FontStyle style) {
  if (!family) return std::nullopt;
  auto f = canvas.font_for_family(*family, weight, style);
  if (!f) return std::nullopt;
  return f;
}

std::vector<std::string> wrap_text(std::string_view text, Canvas& canvas,
                                   const std::optional<FontHandle>& font, float size,
                                   float max_width) {
  if (text.empty() || max_width <= 0) return {std::string(text)};
  const float space = canvas.measure_text_with_font(" ", font, size);
  auto dec = decode_utf8(text);
  std::vector<std::string_view> words;
  std::size_t start = std::string::npos;
  for (std::size_t i = 0; i < dec.chars.size(); ++i) {
    if (is_white_space(dec.chars[i])) {
      if (start != std::string::npos) words.push_back(text.substr(start, dec.offsets[i] - start));
      start = std::string::npos;
    } else if (start == std::string::npos) {
      start = dec.offsets[i];
    }
  }
  if (start != std::string::npos) words.push_back(text.substr(start));
  if (words.empty()) return {std::string()};
  std::vector<std::string> lines;
  std::string line(words[0]);
  float width = canvas.measure_text_with_font(words[0], font, size);
  for (std::size_t i = 1; i < words.size(); ++i) {
    float w = canvas.measure_text_with_font(words[i], font, size);
    if (space + width + w <= max_width) {
      line += ' ';
      line += words[i];
      width += space + w;
    } else {
      lines.push_back(std::move(line));
      line = std::string(words[i]);
      width = w;
    }
  }
  lines.push_back(std::move(line));
  return lines;
}

std::string ellipsize_text(Canvas& canvas, std::string_view text, float size, float max_width) {
  if (max_width <= 0) return {};
  if (canvas.measure_text(text, size) <= max_width + 0.5f) return std::string(text);
  float budget = max_width - canvas.measure_text("...", size);
  if (budget <= 0) return "...";
  return shorten(text, budget,
                 [&](std::string_view ch, char32_t) { return canvas.measure_text(ch, size); });
}

float text_field_font_size(const Canvas& canvas, const std::optional<Length>& size) {
  if (size) return resolve_text_length(canvas, *size);
  auto vp = length_viewport(canvas).logical();
  float m = std::min(vp.width, vp.height);
  return std::min(std::max(16.0f * m / 412.0f, 11.2f), 24.0f) * text_scale();
}

std::pair<float, float> measure_text_element(const Element::Text& t, Canvas& canvas,
                                             float available_width) {
  auto font = element_font(canvas, t.family, t.weight, t.style);
  float s = resolved_size(canvas, t.size);
  auto m = text_line_metrics(canvas, s);
  float h = m.line_height * t.line_height;
  if (t.wrap) {
    auto lines = wrap_text(t.text, canvas, font, s, available_width);
    return {available_width, h * static_cast<float>(std::max<std::size_t>(1, lines.size()))};
  }
  float w = canvas.measure_text_with_font(t.text, font, s);
  return {std::min(w + 8.0f, available_width), h};
}

void draw_text_element(const Element::Text& t, Canvas& canvas, Rect rect) {
  auto font = element_font(canvas, t.family, t.weight, t.style);
  float s = resolved_size(canvas, t.size);
  auto m = text_line_metrics(canvas, s);
  auto place = [&](const std::string& line, float baseline) {
    float w = canvas.measure_text_with_font(line, font, s);
    float free = std::max(rect.width - w, 0.0f);
    float inset = std::min(free, 4.0f);
    float x = rect.x + inset;
    if (t.align == TextAlign::Center) x = rect.x + free / 2;
    if (t.align == TextAlign::Right) x = rect.x + rect.width - w - inset;
    canvas.draw_text_with_font(line, t.color, font, x, baseline, s);
  };
  if (t.wrap) {
    auto lines = wrap_text(t.text, canvas, font, s, rect.width);
    for (std::size_t i = 0; i < lines.size(); ++i)
      place(lines[i], rect.y + m.ascent + m.line_height * t.line_height * static_cast<float>(i));
    return;
  }
  std::string shown = t.text;
  if (t.ellipsis && rect.width > 0 && canvas.measure_text_with_font(t.text, font, s) > rect.width) {
    float budget = rect.width - canvas.measure_text_with_font("...", font, s);
    if (budget <= 0) {
      shown = "...";
    } else {
      shown = shorten(t.text, budget, [&](std::string_view ch, char32_t c) {
        if (font) return canvas.measure_text_with_font(ch, font, s);
        return canvas.glyph_metrics(c, s).advance_width;
      });
    }
  }
  place(shown, rect.y + m.ascent);
}

std::vector<RichTextLine> rich_text_layout(std::string_view text, Canvas& canvas,
                                           const std::optional<FontHandle>& font, float size,
                                           float max_width) {
  struct Word {
    std::size_t start, end;
  };
  std::vector<Word> words;
  std::vector<std::size_t> breaks;
  auto dec = decode_utf8(text);
  std::size_t start = std::string::npos;
  for (std::size_t i = 0; i < dec.chars.size(); ++i) {
    char32_t c = dec.chars[i];
    if (is_white_space(c)) {
      if (start != std::string::npos) words.push_back({start, dec.offsets[i]});
      start = std::string::npos;
      if (c == U'\n') breaks.push_back(words.size());
    } else if (start == std::string::npos) {
      start = dec.offsets[i];
    }
  }
  if (start != std::string::npos) words.push_back({start, text.size()});

  std::vector<RichTextLine> out;
  std::vector<Word> line;
  auto flush = [&] {
    RichTextLine l;
    for (std::size_t k = 0; k < line.size(); ++k) {
      if (k > 0) {
        l.text += ' ';
        l.offsets.push_back(line[k].start);
      }
      auto wd = decode_utf8(text.substr(line[k].start, line[k].end - line[k].start));
      for (std::size_t j = 0; j < wd.chars.size(); ++j)
        l.offsets.push_back(line[k].start + wd.offsets[j]);
      l.text += text.substr(line[k].start, line[k].end - line[k].start);
    }
    l.offsets.push_back(line.back().end);
    out.push_back(std::move(l));
    line.clear();
  };
  const float space = canvas.measure_text_with_font(" ", font, size);
  float width = 0;
  std::size_t bi = 0;
  for (std::size_t n = 0; n < words.size(); ++n) {
    float w = canvas.measure_text_with_font(
        text.substr(words[n].start, words[n].end - words[n].start), font, size);
    if (line.empty()) {
      line.push_back(words[n]);
      width = w;
    } else if (max_width <= 0 || space + width + w <= max_width) {
      line.push_back(words[n]);
      width += space + w;
    } else {
      flush();
      line.push_back(words[n]);
      width = w;
    }
    while (bi < breaks.size() && breaks[bi] < n + 1) ++bi;
    if (bi < breaks.size() && breaks[bi] == n + 1) {
      if (!line.empty()) flush();
      width = 0;
    }
  }
  if (!line.empty()) flush();
  if (out.empty()) out.push_back(RichTextLine{"", {0}});
  return out;
}

std::optional<std::pair<std::size_t, std::string>> rich_text_slice(const RichTextLine& line,
                                                                   std::size_t start,
                                                                   std::size_t end) {
  auto dec = decode_utf8(line.text);
  std::optional<std::size_t> first;
  std::size_t last_end = 0;
  for (std::size_t i = 0; i < dec.chars.size() && i < line.offsets.size(); ++i) {
    std::size_t o = line.offsets[i];
    if (o >= start && o < end) {
      if (!first) first = dec.offsets[i];
      last_end = dec.offsets[i + 1];
    }
  }
  if (!first) return std::nullopt;
  return std::make_pair(*first, line.text.substr(*first, last_end - *first));
}

}  // namespace fenra
