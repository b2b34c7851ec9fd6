#pragma once
// The Text element (one line, optionally shortened with "...", or wrapped at word boundaries;
// a value on one line where it fits, else wrapped at its blanks, never shortened; aligned left,
// centre or right), the one-line shortening the stock widgets use, and the font
// size of text fields. Widths are buffer pixels, font sizes logical pixels.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "canvas/canvas.h"
#include "fenra/element.h"

namespace fenra {

// The element's font: the theme family's (or the primary font when the family cannot be
// found); none when no family is set, meaning the primary font with fallback.
std::optional<FontHandle> text_element_font(Canvas& canvas,
                                            const std::optional<std::string>& family,
                                            std::uint16_t weight, FontStyle style);

// Ascent and line height of a font at logical size s, in buffer pixels: the given handle's
// (a theme family's), or the canvas's primary font's when there is none.
struct TextLineMetrics {
  float ascent = 0;
  float line_height = 0;
};
TextLineMetrics text_line_metrics(Canvas& canvas, const std::optional<FontHandle>& font,
                                  float size);
TextLineMetrics text_line_metrics(Canvas& canvas, float size);

std::pair<float, float> measure_text_element(const Element::Text& text, Canvas& canvas,
                                             float available_width);
// `shared_size`, where given, is the size the texts of the text's grid share: the text is drawn
// no larger.
void draw_text_element(const Element::Text& text, Canvas& canvas, Rect rect,
                       std::optional<float> shared_size = std::nullopt);
// Where draw_text_element puts ink: the box, widened by text that overflows it.
Rect text_element_ink(const Element::Text& text, Canvas& canvas, Rect rect,
                      std::optional<float> shared_size = std::nullopt);
// The size a text is drawn at in a box `width` wide on its own: a one-line text that is never
// shortened at the size at which it fits, any other at its own size.
float text_element_size(const Element::Text& text, Canvas& canvas, float width);

// Lines of at most max_width at word boundaries; a word wider than that has a line of its own
// and runs past it.
std::vector<std::string> wrap_text(std::string_view text, Canvas& canvas,
                                   const std::optional<FontHandle>& font, float size,
                                   float max_width);

// A value (a level, a size, a name) set in max_width: one line where it fits, else lines broken
// only at white space. A word wider than a line has a line of its own at the size at which it
// fits whole, not below `least` (its size as given, before the text scale); one too wide even at
// `least` is cut into lines that do at `size`, at its own breaks (after a '-', '/', '_' or '.')
// where a line holds one, else between grapheme clusters, and never inside a run of digits (a run
// too wide for any line is drawn smaller, on its line alone). Never
// shortened. Kept on the canvas while its inputs do not change, so a frame costs nothing for a
// value already set, and setting one costs time linear in its length.
std::vector<SetLine> set_value_lines(std::string_view text, Canvas& canvas,
                                     const std::optional<FontHandle>& font, float size, float least,
                                     float max_width);
// The height of lines set at `size`: one line is a line of `size` (one drawn smaller sits
// centred in it), several stack each at its own size's line height. `factor` scales the line
// height.
float set_lines_height(Canvas& canvas, const std::optional<FontHandle>& font,
                       const std::vector<SetLine>& lines, float size, float factor = 1);
// Their baselines, the first line's top at `top`.
std::vector<float> set_lines_baselines(Canvas& canvas, const std::optional<FontHandle>& font,
                                       const std::vector<SetLine>& lines, float size, float factor,
                                       float top);
// The least size a text that is never shortened is drawn at where its line is narrow: its size as
// given, without the text scale (never above `size`, the size it is drawn at).
float least_text_size(const Element::Text& text, Canvas& canvas, float size);

// Shortens a one-line text in the primary font with fallback so that it fits max_width.
std::string ellipsize_text(Canvas& canvas, std::string_view text, float size, float max_width);

// The longest start of the text that, followed by "...", fits max_width as it is drawn (shaped,
// each character in the font that draws it; cut only between grapheme clusters); "..." alone
// when no start does.
std::string shorten_to_fit(Canvas& canvas, std::string_view text,
                           const std::optional<FontHandle>& font, float size, float max_width);

float text_field_font_size(const Canvas& canvas, const std::optional<Length>& size);

// One line of text centred in a box: a field's value, a button's label. The baseline of text of
// `font_size` (before the canvas's scale) in a box of `height` at `y`.
float single_line_baseline(float y, float height, float font_size);
// The least height of a box in which that line (the primary font's ascent above the baseline
// down to its descent below it) lies whole.
float single_line_least_height(Canvas& canvas, float font_size);

// Unicode White_Space.
bool is_white_space(char32_t c);

}  // namespace fenra
