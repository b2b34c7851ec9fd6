#pragma once
// Builders every settings page shares: the page header, heading rows with a switch, the rescan
// button and scanning line, small labels and rows, and the icon decorations of list rows. They
// read the active palette and the translation table at build time and never read State.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/msg.h"
#include "fenra/element.h"
#include "fenra/geometry.h"
#include "fenra/length.h"

namespace talvio {

using fenra::Element;

inline fenra::Message message(Msg m) {
  return to_message(std::move(m));
}

// An icon of nominal size p given to a button: it follows the shorter side of the viewport,
// 412 px being the reference, held within 0.7 and 1.5 times p.
fenra::Length responsive_icon_length(float p);

// A column as the pages build them: centred children, no maximum width.
Element::Column page_column(float spacing, float padding);
// A row as the pages build them: leftover width goes to the flexible children.
Element::Row page_row(float spacing);
// A layer of a stack that fills the whole stack.
Element::StackSlot stretched(Element e);
// A text with the pages' defaults (one line, cut with an ellipsis).
Element::Text text(std::string s, float size, fenra::Color colour);
// A text that shows a value (a level, a size, a time): never cut; where one line does not hold
// it, it wraps.
Element::Text value_text(std::string s, float size, fenra::Color colour);
// A filler that takes the remaining space of its row or column.
Element::Spacer flexible_spacer();
// A fixed gap along a column.
Element::Spacer gap(float px);
// The rule between groups of a page, in the palette's divider colour.
Element::Divider page_divider();
// 13 px caption in the secondary text colour.
Element::Text section_label(std::string s);
// The same caption showing a value, such as a slider's level: never cut.
Element::Text value_label(std::string s);
// A slider in the theme's slider look, read out by `label` (the caption drawn above it);
// `on_move` while dragged, `on_release` (when given) once let go.
Element::Slider page_slider(float value, std::string label, fenra::ValueCallback on_move,
                            fenra::ValueCallback on_release = {});
// A settings row: title, optional subtitle and tap message, 8 px icon gap, default height.
Element::ListItem inline_row(std::string title, std::optional<std::string> subtitle,
                             std::optional<Msg> tap);

Element page_header(const std::string& title);
Element section_title(const std::string& label, bool on, Msg msg);
// A labelled switch row, as the pages of other families name it.
Element toggle_row(const std::string& label, bool on, Msg msg);
Element rescan_button(bool scanning, Msg msg);
Element scanning_indicator(float phase);
Element key_value_row(const std::string& label, const std::string& value, fenra::Color colour);

// The theme icon tinted for the current palette; none when the theme lacks it.
std::optional<Element::IconContent> themed_icon(std::string_view name);
Element::ListItem with_icon(Element::ListItem item, std::string_view name);
Element::ListItem with_chevron(Element::ListItem item);
// The status dot of a row (see status_dot) as a row image.
Element::IconContent status_dot_content(std::uint8_t look);

}  // namespace talvio
