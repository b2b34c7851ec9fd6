#include "fenra/choice_group.h"

#include <utility>

namespace fenra {

Element::Row choice_group(std::vector<Choice> choices, float spacing) {
  Element::Row row;
  row.spacing = Length::px(spacing);
  row.padding = Length::px(0);
  // Side by side, the buttons give up side padding and then size; where a name would still be
  // cut, each takes a line of its own, on which a name too long for it wraps at its blanks.
  row.shrink_widest = true;
  row.one_per_line_when_cut = true;
  for (auto& c : choices) {
    Element::Button b;
    b.content = std::move(c.label);
    b.message = std::move(c.message);
    b.style = c.chosen ? ButtonStyle::Primary : ButtonStyle::Secondary;
    b.focusable = true;
    b.cursor = kDefaultCursor;
    b.label_is_value = true;
    row.children.emplace_back(std::move(b));
  }
  return row;
}

}  // namespace fenra
