#include "widget/text.h"

#include <algorithm>
#include <cmath>

#include "canvas/text_scale.h"
#include "canvas/length_pixels.h"
#include "text/canvas_text.h"
#include "text/system_fonts.h"
#include "widget/line_fit.h"

namespace fenra {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::optional<FontHandle> text_element_font(Canvas& canvas,
                                            const std::optional<std::string>& family,
                                            std::uint16_t weight, FontStyle style) {
  if (!family) return std::nullopt;
  return canvas.font_for_family(*family, weight, style);
}

TextLineMetrics text_line_metrics(Canvas& canvas, const std::optional<FontHandle>& font,
                                  float size) {
  // A theme family's own ascent and line advance, so that its lines are spaced and its
  // baseline placed as the font was designed; the primary font's when there is none.
  const FontHandle f = font && *font ? *font : primary_font().font;
  if (f && f->line_metrics() && f->units_per_em() > 0) {
    const auto lm = *f->line_metrics();
    const float k = canvas.scale() * size / static_cast<float>(f->units_per_em());
    return {lm.ascent * k, lm.line_advance() * k};
  }
  return {0.8f * size, size};
}

TextLineMetrics text_line_metrics(Canvas& canvas, float size) {
  return text_line_metrics(canvas, std::nullopt, size);
}

namespace {

float run_width(Canvas& canvas, std::string_view text, const std::optional<FontHandle>& font,
                float size) {
  return canvas.measure_text_with_font(text, font, size);
}

struct Word {
  std::size_t start, end;  // byte range
};

std::vector<Word> split_words(std::string_view text) {
  const DecodedText d = decode_utf8(text);
  std::vector<Word> words;
  std::optional<std::size_t> start;
  for (std::size_t i = 0; i < d.chars.size(); ++i) {
    if (is_white_space(d.chars[i])) {
      if (start) words.push_back({*start, d.offsets[i]});
      start.reset();
    } else if (!start) {
      start = d.offsets[i];
    }
  }
  if (start) words.push_back({*start, text.size()});
  return words;
}

// Characters drawn onto the one before them (combining marks, vowel signs, joiners): a text is
// never cut between such a character and the one it belongs to.
bool joins_previous(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489) ||
         (c >= 0x0591 && c <= 0x05C7) || (c >= 0x0610 && c <= 0x061A) ||
         (c >= 0x064B && c <= 0x065F) || (c >= 0x0900 && c <= 0x0903) ||
         (c >= 0x093A && c <= 0x094F && c != 0x093D) || (c >= 0x0951 && c <= 0x0957) ||
         (c >= 0x0962 && c <= 0x0963) || c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) ||
         (c >= 0x0E47 && c <= 0x0E4E) || (c >= 0x1160 && c <= 0x11FF) ||
         (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x200C && c <= 0x200D) || (c >= 0x20D0 && c <= 0x20FF) ||
         (c >= 0x302A && c <= 0x302F) || (c >= 0x3099 && c <= 0x309A) ||
         (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F);
}

// Byte offsets where `text` may be cut, in increasing order, the empty start first; the whole
// text (its end) is not among them.
std::vector<std::size_t> cut_points(const DecodedText& d) {
  std::vector<std::size_t> out{0};
  for (std::size_t i = 1; i < d.chars.size(); ++i)
    if (!joins_previous(d.chars[i])) out.push_back(d.offsets[i]);
  return out;
}

// The longest of the starts `points` of `text` for which `fits` holds (the prefix widths grow
// with the prefix, but shaping may let one overtake the next, so the search ends by stepping
// back to one that fits); the index into `points`, or none when not even the first fits.
template <class Fits>
std::optional<std::size_t> longest_fitting(const std::vector<std::size_t>& points, Fits fits) {
  std::size_t lo = 0, hi = points.size();  // the answer lies in [lo, hi)
  if (points.empty() || !fits(points[0])) return std::nullopt;
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (fits(points[mid]))
      lo = mid;
    else
      hi = mid;
  }
  while (lo > 0 && !fits(points[lo])) --lo;
  return lo;
}

// The same, starting from a guess at the answer: steps away from it that double each time
// find a start that fits and one that does not, and halving the range between them ends the
// search. A close guess costs two or three measurements instead of one per halving of the
// whole text.
template <class Fits>
std::optional<std::size_t> longest_fitting_near(const std::vector<std::size_t>& points,
                                                std::size_t guess, Fits fits) {
  if (points.empty()) return std::nullopt;
  guess = std::min(guess, points.size() - 1);
  std::size_t lo = 0, hi = points.size();  // fits at lo; the answer lies in [lo, hi)
  if (fits(points[guess])) {
    lo = guess;
    for (std::size_t step = 1; lo + step < points.size(); step *= 2) {
      if (!fits(points[lo + step])) {
        hi = lo + step;
        break;
      }
      lo += step;
    }
  } else {
    hi = guess;
    for (std::size_t step = 1;; step *= 2) {
      if (hi == 0) return std::nullopt;
      const std::size_t below = hi > step ? hi - step : 0;
      if (fits(points[below])) {
        lo = below;
        break;
      }
      hi = below;
    }
  }
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (fits(points[mid]))
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}

}  // namespace

std::string shorten_to_fit(Canvas& canvas, std::string_view text,
                           const std::optional<FontHandle>& font, float size, float max_width) {
  return canvas.shortened_labels().get(text, font, size, canvas.scale(), max_width, [&] {
    // The kept start and the "..." are measured together, as they are drawn: shaped, every
    // character in the font that draws it.
    const DecodedText d = decode_utf8(text);
    const auto points = cut_points(d);
    std::string probe;
    const auto fits = [&](std::size_t end) {
      probe.assign(text.substr(0, end));
      probe += "...";
      return run_width(canvas, probe, font, size) <= max_width;
    };
    const auto shortened = [&](std::optional<std::size_t> keep) {
      if (!keep) return std::string("...");
      return std::string(text.substr(0, points[*keep])) + "...";
    };
    if (font) return shortened(longest_fitting(points, fits));
    // The primary font's caret stops come from the whole text's run, which the caller has
    // measured already: the last start whose stop leaves room for the "..." is where the
    // search begins, so that a long text is not shaped again at every halving of it.
    const auto stops = canvas.caret_stops(text, size);
    const float room = max_width - run_width(canvas, "...", font, size);
    std::size_t guess = 0;
    for (std::size_t i = 0, c = 0; i < points.size(); ++i) {
      while (c < d.offsets.size() && d.offsets[c] < points[i]) ++c;
      if (c >= stops.size() || stops[c] > room) break;
      guess = i;
    }
    return shortened(longest_fitting_near(points, guess, fits));
  });
}

namespace {

// A word wider than a line, in pieces that each fit one (a single character wider than the
// line is a piece of its own); a piece ends after a '/' when it holds one.
std::vector<std::string_view> word_pieces(std::string_view word, Canvas& canvas,
                                          const std::optional<FontHandle>& font, float size,
                                          float max_width) {
  std::vector<std::string_view> pieces;
  while (!word.empty()) {
    auto points = cut_points(decode_utf8(word));
    points.push_back(word.size());
    points.erase(points.begin());  // a piece holds at least one character
    const auto fits = [&](std::size_t end) {
      return run_width(canvas, word.substr(0, end), font, size) <= max_width;
    };
    std::size_t end = points.front();
    if (const auto keep = longest_fitting(points, fits)) end = points[*keep];
    if (end < word.size()) {
      const std::size_t slash = word.substr(0, end).rfind('/');
      if (slash != std::string_view::npos && slash > 0) end = slash + 1;
    }
    pieces.push_back(word.substr(0, end));
    word.remove_prefix(end);
  }
  return pieces;
}

}  // namespace

std::vector<std::string> wrap_text(std::string_view text, Canvas& canvas,
                                   const std::optional<FontHandle>& font, float size,
                                   float max_width, bool break_words) {
  if (text.empty() || !(max_width > 0)) return {std::string(text)};
  const float space = run_width(canvas, " ", font, size);
  std::vector<std::string> lines;
  std::string current;
  float width = 0;
  bool open = false;
  for (const Word& w : split_words(text)) {
    const std::string_view word = text.substr(w.start, w.end - w.start);
    const float ww = run_width(canvas, word, font, size);
    if (open && space + width + ww <= max_width) {
      current += ' ';
      current += word;
      width += space + ww;
      continue;
    }
    if (open) lines.push_back(std::move(current));
    open = true;
    if (!break_words || ww <= max_width) {
      current = word;
      width = ww;
      continue;
    }
    // Too wide for any line: whole lines of it, and the rest goes on as a word would.
    const auto pieces = word_pieces(word, canvas, font, size, max_width);
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) lines.emplace_back(pieces[i]);
    current = pieces.back();
    width = run_width(canvas, current, font, size);
  }
  if (open) lines.push_back(std::move(current));
  if (lines.empty()) lines.emplace_back();
  return lines;
}

namespace {

// The lines of a text set in a box `width` wide: a wrapped text's, and a value's that one line
// of the box does not hold; none for a text drawn on one line.
std::optional<std::vector<std::string>> text_lines(const Element::Text& t, Canvas& canvas,
                                                   const std::optional<FontHandle>& font, float s,
                                                   float width) {
  if (t.wrap) return wrap_text(t.text, canvas, font, s, width);
  if (t.value && width > 0 && run_width(canvas, t.text, font, s) > width)
    return wrap_text(t.text, canvas, font, s, width, true);
  return std::nullopt;
}

}  // namespace

std::pair<float, float> measure_text_element(const Element::Text& t, Canvas& canvas,
                                             float available_width) {
  const auto font = text_element_font(canvas, t.family, t.weight, t.style);
  const float s = canvas.resolve_text_length(t.size);
  const TextLineMetrics m = text_line_metrics(canvas, font, s);
  const float line = m.line_height * t.line_height;
  if (const auto lines = text_lines(t, canvas, font, s, available_width))
    return {available_width, line * static_cast<float>(std::max<std::size_t>(1, lines->size()))};
  // 4 px of inset on either side when drawn.
  return {std::min(run_width(canvas, t.text, font, s) + 8, available_width), line};
}

namespace {

// A one-line text that is never shortened, as drawn in a box `width` wide: at its own size, or,
// where that is wider than the box, at the size at which it fits, though never below its size as
// given. A text whose grid shares one size starts from that size. With its run's width at that
// size, measured once.
FittedLine fitted_line(const Element::Text& t, Canvas& canvas,
                       const std::optional<FontHandle>& font, float s, float width,
                       std::optional<float> shared) {
  const auto width_at = [&](float size) { return run_width(canvas, t.text, font, size); };
  if (t.wrap || t.ellipsis || !(width > 0)) return {s, width_at(s)};
  if (shared) s = std::min(s, *shared);
  const float least = std::min(resolve_length(canvas.length_viewport().logical(), t.size), s);
  return fit_line(s, least, width, width_at);
}

float aligned_x(TextAlign align, Rect rect, float w) {
  const float free = std::max(rect.width - w, 0.0f);
  const float inset = std::min(free, 4.0f);
  switch (align) {
    case TextAlign::Center:
      return rect.x + free / 2;
    case TextAlign::Right:
      return rect.x + rect.width - w - inset;
    default:
      return rect.x + inset;
  }
}

}  // namespace

void draw_text_element(const Element::Text& t, Canvas& canvas, Rect rect,
                       std::optional<float> shared_size) {
  const auto font = text_element_font(canvas, t.family, t.weight, t.style);
  const float s = canvas.resolve_text_length(t.size);
  const TextLineMetrics m = text_line_metrics(canvas, font, s);
  if (const auto lines = text_lines(t, canvas, font, s, rect.width)) {
    for (std::size_t i = 0; i < lines->size(); ++i) {
      const std::string& l = (*lines)[i];
      const float w = run_width(canvas, l, font, s);
      const float y = rect.y + m.ascent + m.line_height * t.line_height * static_cast<float>(i);
      canvas.draw_text_with_font(l, t.color, font, aligned_x(t.align, rect, w), y, s);
    }
    return;
  }
  if (t.ellipsis) {
    std::string text = t.text;
    float w = run_width(canvas, text, font, s);
    if (rect.width > 0 && w > rect.width) {
      text = shorten_to_fit(canvas, t.text, font, s, rect.width);
      w = run_width(canvas, text, font, s);
    }
    canvas.draw_text_with_font(text, t.color, font, aligned_x(t.align, rect, w), rect.y + m.ascent,
                               s);
    return;
  }
  // Drawn smaller to fit, the line stays centred where its own size would set it.
  const FittedLine line = fitted_line(t, canvas, font, s, rect.width, shared_size);
  const TextLineMetrics fm = line.size == s ? m : text_line_metrics(canvas, font, line.size);
  canvas.draw_text_with_font(t.text, t.color, font, aligned_x(t.align, rect, line.width),
                             rect.y + (m.line_height - fm.line_height) / 2 + fm.ascent, line.size);
}

Rect text_element_ink(const Element::Text& t, Canvas& canvas, Rect rect,
                      std::optional<float> shared_size) {
  const auto font = text_element_font(canvas, t.family, t.weight, t.style);
  const float s = canvas.resolve_text_length(t.size);
  const TextLineMetrics m = text_line_metrics(canvas, font, s);
  float left = rect.x, right = rect.x + rect.width, bottom = rect.y + rect.height;
  auto widen = [&](float w) {
    const float x = aligned_x(t.align, rect, w);
    left = std::min(left, x);
    right = std::max(right, x + w);
  };
  if (const auto lines = text_lines(t, canvas, font, s, rect.width)) {
    for (const auto& line : *lines) widen(run_width(canvas, line, font, s));
    const float last = m.line_height * t.line_height * static_cast<float>(lines->size() - 1);
    bottom = std::max(bottom, rect.y + last + m.line_height);
  } else {
    // A shortened line fits its box, or is the "..." alone.
    if (t.ellipsis && rect.width > 0)
      widen(std::min(run_width(canvas, t.text, font, s),
                     std::max(rect.width, run_width(canvas, "...", font, s))));
    else
      widen(fitted_line(t, canvas, font, s, rect.width, shared_size).width);
    bottom = std::max(bottom, rect.y + m.line_height);
  }
  return Rect{left, rect.y, right - left, bottom - rect.y};
}

float text_element_size(const Element::Text& t, Canvas& canvas, float width) {
  const auto font = text_element_font(canvas, t.family, t.weight, t.style);
  return fitted_line(t, canvas, font, canvas.resolve_text_length(t.size), width, std::nullopt).size;
}

std::string ellipsize_text(Canvas& canvas, std::string_view text, float size, float max_width) {
  if (!(max_width > 0)) return "";
  if (canvas.measure_text(text, size) <= max_width + 0.5f) return std::string(text);
  return shorten_to_fit(canvas, text, std::nullopt, size, max_width);
}

float text_field_font_size(const Canvas& canvas, const std::optional<Length>& size) {
  const LengthViewport logical = canvas.length_viewport().logical();
  if (size) return resolve_length(logical, *size) * text_scale();
  const float side = std::min(logical.width, logical.height);
  return std::min(std::max(16.0f * side / 412.0f, 11.2f), 24.0f) * text_scale();
}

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

}  // namespace fenra
