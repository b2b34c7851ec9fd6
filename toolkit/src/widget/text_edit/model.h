#pragma once
// The geometry of a text field shared by its drawing and by input: visual lines, the byte
// offset under a point, the horizontal scroll and alignment of a single-line field, and caret
// movement between visual lines. Everything is re-measured through the surface's canvas on
// every call so that input always agrees with what was drawn.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/canvas.h"
#include "fenra/element.h"

namespace fenra {

struct LineRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool operator==(const LineRange&) const = default;
};

inline constexpr float kFieldPadLeft = 20.0f;
inline constexpr float kFieldPadHorizontal = 40.0f;
// A single-line field shows its text up to this far inside its sides, within its padding.
inline constexpr float kFieldClipInset = 10.0f;
inline constexpr float kFieldPadTop = 12.0f;
inline constexpr float kFieldPadVertical = 24.0f;
inline constexpr float kMultilineFontSize = 16.0f;
inline constexpr float kMultilineLineHeight = 22.4f;
// Width of a password field's reveal toggle that the text gives up.
inline constexpr float kRevealToggleWidth = 28.0f;

// One U+2022 bullet per character.
std::string mask_text(std::string_view text);

std::vector<LineRange> wrap_lines(Canvas& canvas, std::string_view text, float max_width,
                                  float font_size);
std::uint64_t offset_at_x(Canvas& canvas, std::string_view text, std::uint64_t line_start,
                          std::uint64_t line_end, bool masked, float x, float font_size);
float single_line_scroll(Canvas& canvas, Rect rect, std::string_view text, std::uint64_t caret,
                         bool masked, float font_size);
float align_offset(Canvas& canvas, Rect rect, std::string_view text, bool masked, TextAlign align,
                   float font_size);

// The rectangle a single-line field lays its text out in: the field's box, narrowed by the
// reveal toggle when the field has one (never below 40 px).
Rect text_layout_rect(Rect rect, bool reveal_toggle);

// The size a single-line field draws its text at in `rect` (its text layout rectangle), shared by
// its drawing and its hit test: its own size times the text scale, except that a field given a
// text size (one made for a short value, such as the hour of a time) draws it no larger than its
// box shows the whole text, nor than the box shows each of the texts it is `sized_for` whole,
// though never below that size as given: at text scale 1 nothing changes, and a text too long for
// the box even then scrolls as in any field.
float single_line_font_size(Canvas& canvas, Rect rect, std::string_view text, bool masked,
                            TextAlign align, const std::optional<Length>& text_size,
                            const FieldTexts& sized_for = {});

// Where a single-line field puts its text, shared by its drawing and its hit test. The caret,
// the selection and presses take their positions from the same shaped run that is drawn, so
// they follow conjuncts, joined letters and kerning. Only a window of the text around what is
// in view is shaped: each character measured alone (shaped once and cached) tells roughly how
// far the window must reach; it grows until it holds the view with a margin on either side, or
// the text's end. A text that fits the field is shaped whole.
class SingleLineText {
 public:
  // `rect` is the text layout rectangle (text_layout_rect); `caret` decides the scroll.
  SingleLineText(Canvas& canvas, Rect rect, std::string_view text, std::uint64_t caret, bool masked,
                 TextAlign align, float font_size);

  // How far the text is moved left to keep the caret in view, and moved right by alignment.
  float scroll() const { return scroll_; }
  float shift() const { return shift_; }
  // The pen position of a byte offset (clamped to the text), from the text's start.
  float x_of(std::uint64_t offset) const;
  // The width of the text between two offsets (from <= to).
  float width_of(std::uint64_t from, std::uint64_t to) const;
  // The character boundary nearest to a position from the text's start.
  std::uint64_t offset_at(float x) const;
  // What to draw (the shaped window of the shown text) and where it starts.
  struct Part {
    std::string text;
    float x = 0;
  };
  Part visible_part() const;

 private:
  std::string_view text_;
  float scroll_ = 0, shift_ = 0;
  // Each character's byte offset, the end of the text last, and where each starts when every
  // character is measured alone.
  std::vector<std::uint64_t> offsets_;
  std::vector<float> alone_;
  // The shaped window: its characters [first_, last_), the shown text of them, where the window
  // starts (from the text's start) and its caret stops from there.
  std::size_t first_ = 0, last_ = 0;
  std::string window_;
  float base_ = 0;
  std::vector<float> stops_;
  std::size_t index_of(std::uint64_t offset) const;
  float position(std::size_t index) const;
};

// The offset under (x, y). `reveal_toggle` tells whether the field shows a reveal toggle, so
// that a press lands on the same character the drawing put there.
std::uint64_t text_edit_hit_test(Canvas& canvas, Rect rect, std::string_view text, bool multiline,
                                 bool masked, std::uint64_t caret, TextAlign align,
                                 const std::optional<Length>& text_size, float x, float y,
                                 bool reveal_toggle = false, const FieldTexts& sized_for = {});

// Visible lines of a multi-line field of height h.
std::size_t visible_lines(float height);
// Index of the line that holds the caret (the last line when none does).
std::size_t caret_line(const std::vector<LineRange>& lines, std::uint64_t caret);
// First shown line so that the caret's line is visible.
std::size_t first_shown_line(std::size_t caret_line, std::size_t visible, std::size_t count);

std::optional<std::uint64_t> cursor_up(Canvas& canvas, Rect rect, std::string_view text,
                                       std::uint64_t caret);
std::optional<std::uint64_t> cursor_down(Canvas& canvas, Rect rect, std::string_view text,
                                         std::uint64_t caret);
std::uint64_t line_start(Canvas& canvas, Rect rect, std::string_view text, std::uint64_t caret);
std::uint64_t line_end(Canvas& canvas, Rect rect, std::string_view text, std::uint64_t caret);

// A text field is drawn and edited over several lines only when it is multi-line and not masked.
bool text_field_masked(const Element::TextField& field);
bool text_field_multiline_mode(const Element::TextField& field);

}  // namespace fenra
