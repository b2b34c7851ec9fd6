#pragma once
// The stock look of the leaf widgets: buttons, images, sliders, level bars, switches, dividers,
// check boxes, radio buttons, settings rows and window-control buttons; text fields, labels,
// progress bars, spinners and custom areas through their own routines.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/canvas.h"
#include "fenra/element.h"
#include "fenra/theme_model.h"

namespace fenra {

struct WidgetFlags {
  bool focused = false;
  bool hovered = false;
  bool pressed = false;
  std::uint64_t caret = 0;
  std::uint64_t anchor = 0;
  // The size the texts of its grid share, for a text in a grid of one text size.
  std::optional<float> text_size{};
};

void draw_widget(const Element& element, Canvas& canvas, Rect rect, const WidgetFlags& flags);

// The slider knob's side: the track runs between the knob's centres at both ends, so input
// must map a pointer position with the same size the drawing used.
float slider_knob_size(const Canvas& canvas);

// The lines of a switch's label in a switch `width` wide, with its track at `track_scale` of its
// size: one line, shortened with "..." where the width does not hold it, or a label that shows a
// value (or the switch's state) whole, set as a value. The label's size is `font_size`.
std::vector<SetLine> switch_label_lines(const Element::Switch& s, Canvas& canvas, float width,
                                        float track_scale, float font_size);

// The built-in height of a widget with a label at `label_size` (a button of one line among them):
// R(48), and never lower than the label's line, so that a label raised by the text scale keeps
// its descenders inside it. A line less than a pixel taller fits as it is: the font's descent
// reaches below the ink of its descenders.
float labelled_height(Canvas& canvas, float label_size);
// The label a button shows at its width and the size it is drawn at: the full label with the
// usual side padding when it fits, else with less padding, then at smaller sizes, and only
// then shortened with "...".
struct ButtonLabel {
  std::string text;
  float size = 0;
};
ButtonLabel fit_button_label(Canvas& canvas, std::string_view label, float size, float width);
// The lines of a button's label at its width: the one line that fit_button_label gives, unless
// the label is a value that would be shortened: then its lines set as a value at the button's
// own size, in the room the least side padding leaves.
std::vector<SetLine> button_label_lines(Canvas& canvas, const Element::Button& button,
                                        std::string_view label, float width);
// The height a labelled button takes at its width: the one-line height, or that of its label's
// lines when it shows them on several, with a label's room above and below.
float button_height(Canvas& canvas, const Element::Button& button, float width);
// The narrowest widths at which a labelled button still shows its whole label: at its own size
// and at the smallest size the fit goes down to, each with the least side padding.
struct ButtonLabelWidths {
  float own_size = 0;
  float smallest_size = 0;
};
ButtonLabelWidths button_label_widths(Canvas& canvas, const Element::Button& button,
                                      std::string_view label);

// Fills with a paint: gradients on the GLES canvas; the software canvas draws a gradient as its
// first stop's colour (transparent without stops).
void fill_paint_rect(Canvas& canvas, Rect rect, const Paint& paint, float radius);
void fill_paint_rect_radii(Canvas& canvas, Rect rect, const Paint& paint, CornerRadii radii);

// A theme token's drop shadows (before its fill) and inset shadows (after it). Only the GLES
// canvas draws shadows; on the software canvas these draw nothing.
void draw_outer_shadows(Canvas& canvas, Rect rect, const std::vector<Shadow>& shadows,
                        CornerRadii radii);
// With downward_only, only the insets whose vertical offset is at least 0.
void draw_inset_shadows(Canvas& canvas, Rect rect, const std::vector<Shadow>& shadows,
                        CornerRadii radii, bool downward_only = false);

}  // namespace fenra
