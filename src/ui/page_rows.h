#pragma once
// Row and button shapes that several settings pages share beyond the common widgets: the
// read-only information row, the row of a selectable entry with its check mark, and the text
// button that starts an action (a choice among a few values is fenra::choice_group).

#include <optional>
#include <string>

#include "app/msg.h"
#include "fenra/element.h"

namespace talvio {

// U+2713 CHECK MARK, the detail of the entry in use.
inline constexpr const char* CHECK_MARK = "\u2713";

// A row with a title and a detail text, and nothing to tap.
fenra::Element::ListItem info_row(std::string title, std::string detail);

// An entry of a list where one is in use: that one shows the check mark and sends nothing (it
// is already chosen); the others send their message.
fenra::Element::ListItem choice_row(std::string title, bool current, Msg choose);

// A switch with its label beside it, on the page's full width.
fenra::Element::Switch labelled_switch(std::string label, bool on, Msg msg);

// An outlined text button that starts an action.
fenra::Element::Button text_button(std::string label, Msg msg);

}  // namespace talvio
