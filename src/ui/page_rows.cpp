/*
 * Builds the shared row, switch and button elements from a title or label and a message. The rows
 * start from inline_row, and the switch and button wrap their Msg with message().
 */
#include "ui/page_rows.h"

#include <utility>

#include "ui/widgets.h"

namespace talvio {

fenra::Element::ListItem info_row(std::string title, std::string detail) {
  auto item = inline_row(std::move(title), std::nullopt, std::nullopt);
  item.detail = std::move(detail);
  return item;
}

fenra::Element::ListItem choice_row(std::string title, bool current, Msg choose) {
  // The current entry is built with no message, so tapping it sends nothing. Only the other
  // entries pass choose on.
  if (current) {
    auto item = inline_row(std::move(title), std::nullopt, std::nullopt);
    item.detail = CHECK_MARK;
    return item;
  }
  return inline_row(std::move(title), std::nullopt, std::move(choose));
}

fenra::Element::Switch labelled_switch(std::string label, bool on, Msg msg) {
  fenra::Element::Switch s;
  s.label = std::move(label);
  s.on = on;
  s.message = message(std::move(msg));
  return s;
}

fenra::Element::Button text_button(std::string label, Msg msg) {
  fenra::Element::Button b;
  b.content = std::move(label);
  b.message = message(std::move(msg));
  b.focusable = true;
  b.style = fenra::ButtonStyle::Secondary;
  b.cursor = fenra::kDefaultCursor;
  return b;
}

}  // namespace talvio
