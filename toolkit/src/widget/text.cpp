#include "widget/text.h"

#include <algorithm>
#include <cmath>

#include "canvas/text_scale.h"
#include "canvas/length_pixels.h"
#include "fenra/unicode.h"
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

// Which characters of `d`, decoded from `text`, start a grapheme cluster, and one more entry, the
// text's end: a text is cut only there, so that no letter loses its marks or vowel signs, no emoji
// its skin tone or the emoji a joiner joins to it, and no flag its second letter (the next line
// would read as other flags). One pass over the text.
std::vector<bool> cluster_starts(std::string_view text, const DecodedText& d) {
  const std::size_t n = d.chars.size();
  std::vector<bool> out(n + 1, false);
  out[n] = true;
  std::size_t i = 0;
  for (const std::size_t start : unicode_grapheme_starts(text)) {
    while (i < n && d.offsets[i] < start) ++i;
    if (i < n && d.offsets[i] == start) out[i] = true;
  }
  return out;
}

// Byte offsets where `text` may be cut, in increasing order, the empty start first; the whole
// text (its end) is not among them.
std::vector<std::size_t> cut_points(std::string_view text, const DecodedText& d) {
  const std::vector<bool> starts = cluster_starts(text, d);
  std::vector<std::size_t> out{0};
  for (std::size_t i = 1; i < d.chars.size(); ++i)
    if (starts[i]) out.push_back(d.offsets[i]);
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
    const auto points = cut_points(text, d);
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

// Digits of the scripts the program is translated into: a number is never cut between two of
// them, so that no figure reads as another.
bool is_digit(char32_t c) {
  return (c >= U'0' && c <= U'9') || (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9) ||
         (c >= 0x0966 && c <= 0x096F) || (c >= 0x0E50 && c <= 0x0E59) ||
         (c >= 0xFF10 && c <= 0xFF19);
}

// The marks after which a word breaks of its own: a name's parts ("Home-Network"), a path's
// folders, a host's labels ("my.device.local").
bool is_break_mark(char32_t c) {
  return c == U'-' || c == U'/' || c == U'_' || c == U'.';
}

// A word set on one line of `max_width`, at the size at which it fits whole but not below `least`;
// one that does not fit even there is cut into lines that do at its own `size`, since drawing it
// smaller would only make it harder to read and still leave it cut. A cut falls only where a
// grapheme cluster starts that is not a digit after a digit. A line ends at the last break of the
// word's own that it holds: after a '-', '/', '_' or '.' (the last of a run of them, and not the
// point between a number's digits), with more than those marks on the line; so a name reads by its
// parts and a path by its folders, and only a part too wide for a line alone is cut between
// clusters. A line that must hold a run too wide for any line (a number, or one wide character) is
// drawn smaller still, that line alone. `width` is the word's width at `size`. Each character's
// width comes from one shaping of the word and its clusters from one pass over it, and a line reads
// again at most the characters the line before it held past its break, so the cost grows with the
// word's length, not its square; a word that no size down to `least` fits is not shaped at any
// other size first.
void set_long_word(std::string_view word, float width, Canvas& canvas,
                   const std::optional<FontHandle>& font, float size, float least, float max_width,
                   std::vector<SetLine>& out) {
  least = std::min(least, size);
  // Widths grow with the size: one that would need to be drawn below `least` is cut at once.
  if (size * max_width / width >= least * (1 - 1e-3f)) {
    const auto width_at = [&](float k) {
      return k == size ? width : run_width(canvas, word, font, k);
    };
    const FittedLine fitted = fit_line(size, least, max_width, width_at);
    if (fitted.width <= max_width + 0.5f) {
      out.push_back({std::string(word), fitted.size, fitted.width});
      return;
    }
  }
  const DecodedText d = decode_utf8(word);
  const std::size_t n = d.chars.size();
  const std::vector<float> stops = canvas.caret_stops_with_font(word, font, size);
  const std::vector<bool> clusters = cluster_starts(word, d);
  const auto may_cut = [&](std::size_t i) {
    return i == n || (i > 0 && clusters[i] && !(is_digit(d.chars[i - 1]) && is_digit(d.chars[i])));
  };
  // Whether the word breaks of its own before character i (0 < i < n).
  const auto own_break = [&](std::size_t i) {
    const char32_t before = d.chars[i - 1], after = d.chars[i];
    if (!is_break_mark(before) || is_break_mark(after)) return false;
    return !(before == U'.' && i >= 2 && is_digit(d.chars[i - 2]) && is_digit(after));
  };
  const auto piece = [&](std::size_t from, std::size_t to) {
    return word.substr(d.offsets[from], d.offsets[to] - d.offsets[from]);
  };
  std::size_t from = 0;
  while (from < n) {
    // The furthest cut the line holds, and the last break of the word's own among them.
    std::size_t fits = 0, own = 0, next = 0;
    bool more_than_marks = false;
    for (std::size_t i = from + 1; i <= n; ++i) {
      more_than_marks = more_than_marks || !is_break_mark(d.chars[i - 1]);
      if (!may_cut(i)) continue;
      if (stops[i] - stops[from] > max_width) {
        next = i;
        break;
      }
      fits = i;
      if (i < n && more_than_marks && own_break(i)) own = i;
    }
    std::size_t to = fits;
    if (to == 0)
      to = next;  // not even the first part fits: it goes alone, smaller
    else if (to < n && own > from)
      to = own;
    const std::string_view text = piece(from, to);
    FittedLine line{size, run_width(canvas, text, font, size)};
    if (line.width > max_width + 0.5f)
      line =
          fit_line(size, 0, max_width, [&](float k) { return run_width(canvas, text, font, k); });
    out.push_back({std::string(text), line.size, line.width});
    from = to;
  }
}

// Words filled greedily into lines of `max_width` at `size`, joined by one blank; a word wider
// than a line goes to `too_wide`, which sets it on lines of its own. Each line is measured once,
// as drawn.
template <class TooWide>
std::vector<SetLine> fill_lines(std::string_view text, Canvas& canvas,
                                const std::optional<FontHandle>& font, float size, float max_width,
                                TooWide too_wide, std::optional<float> whole = std::nullopt) {
  const float space = run_width(canvas, " ", font, size);
  std::vector<SetLine> lines;
  std::optional<SetLine> current;
  const auto close = [&] {
    if (!current) return;
    current->width = run_width(canvas, current->text, font, size);
    lines.push_back(std::move(*current));
    current.reset();
  };
  for (const Word& w : split_words(text)) {
    const std::string_view word = text.substr(w.start, w.end - w.start);
    // A text of one word is not measured twice: a long one costs a shaping of all of it.
    const float ww =
        whole && word.size() == text.size() ? *whole : run_width(canvas, word, font, size);
    if (current && space + current->width + ww <= max_width) {
      current->text += ' ';
      current->text += word;
      current->width += space + ww;
      continue;
    }
    close();
    if (ww <= max_width || !too_wide(word, ww, lines))
      current = SetLine{std::string(word), size, ww};
  }
  close();
  if (lines.empty()) lines.push_back({std::string(), size, 0});
  return lines;
}

std::vector<SetLine> set_value(std::string_view text, Canvas& canvas,
                               const std::optional<FontHandle>& font, float size, float least,
                               float max_width) {
  const float whole = run_width(canvas, text, font, size);
  if (text.empty() || !(max_width > 0) || whole <= max_width)
    return {{std::string(text), size, whole}};
  return fill_lines(
      text, canvas, font, size, max_width,
      [&](std::string_view word, float width, std::vector<SetLine>& lines) {
        set_long_word(word, width, canvas, font, size, least, max_width, lines);
        return true;
      },
      whole);
}

// A least size of -1 keys the plain wrapping apart from a value's lines in the canvas's store.
std::vector<SetLine> wrapped_lines(std::string_view text, Canvas& canvas,
                                   const std::optional<FontHandle>& font, float size,
                                   float max_width) {
  if (text.empty() || !(max_width > 0))
    return {{std::string(text), size, run_width(canvas, text, font, size)}};
  return canvas.set_texts().get(text, font, size, canvas.scale(), max_width, -1, [&] {
    // A word wider than the line has a line of its own and runs past it.
    return fill_lines(text, canvas, font, size, max_width,
                      [](std::string_view, float, std::vector<SetLine>&) { return false; });
  });
}

// The lines of a one-line text never shortened that does not fit its box even at its size as
// given: broken at its blanks at `size`, and a word wider than the box alone is drawn at
// the size at which it fits there, so that no line runs out of the box (centred, it would run
// out on one side only). A least size of -2 keys these apart from the other lines in the store.
std::vector<SetLine> raised_lines(std::string_view text, Canvas& canvas,
                                  const std::optional<FontHandle>& font, float size,
                                  float max_width) {
  return canvas.set_texts().get(text, font, size, canvas.scale(), max_width, -2, [&] {
    return fill_lines(text, canvas, font, size, max_width,
                      [&](std::string_view word, float width, std::vector<SetLine>& lines) {
                        const auto width_at = [&](float k) {
                          return k == size ? width : run_width(canvas, word, font, k);
                        };
                        const FittedLine f = fit_line(size, 0, max_width, width_at);
                        lines.push_back({std::string(word), f.size, f.width});
                        return true;
                      });
  });
}

}  // namespace

std::vector<std::string> wrap_text(std::string_view text, Canvas& canvas,
                                   const std::optional<FontHandle>& font, float size,
                                   float max_width) {
  std::vector<std::string> out;
  for (auto& l : wrapped_lines(text, canvas, font, size, max_width))
    out.push_back(std::move(l.text));
  return out;
}

std::vector<SetLine> set_value_lines(std::string_view text, Canvas& canvas,
                                     const std::optional<FontHandle>& font, float size, float least,
                                     float max_width) {
  return canvas.set_texts().get(text, font, size, canvas.scale(), max_width, least, [&] {
    return set_value(text, canvas, font, size, least, max_width);
  });
}

float set_lines_height(Canvas& canvas, const std::optional<FontHandle>& font,
                       const std::vector<SetLine>& lines, float size, float factor) {
  if (lines.size() <= 1) return text_line_metrics(canvas, font, size).line_height * factor;
  float h = 0;
  for (const auto& l : lines) h += text_line_metrics(canvas, font, l.size).line_height * factor;
  return h;
}

std::vector<float> set_lines_baselines(Canvas& canvas, const std::optional<FontHandle>& font,
                                       const std::vector<SetLine>& lines, float size, float factor,
                                       float top) {
  std::vector<float> out;
  out.reserve(lines.size());
  const TextLineMetrics m = text_line_metrics(canvas, font, size);
  if (lines.size() == 1) {
    // One line drawn smaller than its size stays centred where its own size would set it.
    const TextLineMetrics lm =
        lines[0].size == size ? m : text_line_metrics(canvas, font, lines[0].size);
    out.push_back(top + (m.line_height - lm.line_height) / 2 + lm.ascent);
    return out;
  }
  for (const auto& l : lines) {
    const TextLineMetrics lm = l.size == size ? m : text_line_metrics(canvas, font, l.size);
    out.push_back(top + lm.ascent);
    top += lm.line_height * factor;
  }
  return out;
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
  return fit_line(s, least_text_size(t, canvas, s), width, width_at);
}

// The lines of a text set in a box `width` wide: a wrapped text's; a value's; and those of a
// one-line text that is never shortened that does not fit even at its size as given (raised by
// the text scale, or in a box narrower than it at any scale): it then wraps at its blanks at that
// size (a month over its year), a word too wide for the box even alone drawn smaller. None for a
// text drawn on one line.
std::optional<std::vector<SetLine>> text_lines(const Element::Text& t, Canvas& canvas,
                                               const std::optional<FontHandle>& font, float s,
                                               float width, std::optional<float> shared) {
  if (t.wrap) return wrapped_lines(t.text, canvas, font, s, width);
  if (t.value)
    return set_value_lines(t.text, canvas, font, s, least_text_size(t, canvas, s), width);
  if (t.ellipsis || !(width > 0)) return std::nullopt;
  const FittedLine line = fitted_line(t, canvas, font, s, width, shared);
  if (line.width <= width + 0.5f) return std::nullopt;
  return raised_lines(t.text, canvas, font, line.size, width);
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

float least_text_size(const Element::Text& t, Canvas& canvas, float size) {
  return std::min(canvas.unscaled_text_length(t.size), size);
}

std::pair<float, float> measure_text_element(const Element::Text& t, Canvas& canvas,
                                             float available_width) {
  const auto font = text_element_font(canvas, t.family, t.weight, t.style);
  const float s = canvas.resolve_text_length(t.size);
  if (const auto lines = text_lines(t, canvas, font, s, available_width, std::nullopt)) {
    if (!t.value || lines->size() > 1 || (*lines)[0].width > available_width)
      return {available_width, set_lines_height(canvas, font, *lines, s, t.line_height)};
    // A value that fits its line takes the room it needs, as any one-line text.
    return {std::min((*lines)[0].width + 8, available_width),
            set_lines_height(canvas, font, *lines, s, t.line_height)};
  }
  const TextLineMetrics m = text_line_metrics(canvas, font, s);
  // 4 px of inset on either side when drawn.
  return {std::min(run_width(canvas, t.text, font, s) + 8, available_width),
          m.line_height * t.line_height};
}

void draw_text_element(const Element::Text& t, Canvas& canvas, Rect rect,
                       std::optional<float> shared_size) {
  const auto font = text_element_font(canvas, t.family, t.weight, t.style);
  const float s = canvas.resolve_text_length(t.size);
  const TextLineMetrics m = text_line_metrics(canvas, font, s);
  if (const auto lines = text_lines(t, canvas, font, s, rect.width, shared_size)) {
    const auto baselines = set_lines_baselines(canvas, font, *lines, s, t.line_height, rect.y);
    for (std::size_t i = 0; i < lines->size(); ++i) {
      const SetLine& l = (*lines)[i];
      canvas.draw_text_with_font(l.text, t.color, font, aligned_x(t.align, rect, l.width),
                                 baselines[i], l.size);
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
  if (const auto lines = text_lines(t, canvas, font, s, rect.width, shared_size)) {
    for (const auto& line : *lines) widen(line.width);
    bottom = std::max(bottom, rect.y + set_lines_height(canvas, font, *lines, s, t.line_height));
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
  const float s = canvas.resolve_text_length(t.size);
  if (const auto lines = text_lines(t, canvas, font, s, width, std::nullopt)) {
    float least = s;
    for (const auto& l : *lines) least = std::min(least, l.size);
    return least;
  }
  return fitted_line(t, canvas, font, s, width, std::nullopt).size;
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
