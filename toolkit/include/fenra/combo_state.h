#pragma once
// The state of one combo box (drop-down list). The application keeps it in its own state and
// changes it in its update function; the builders only read it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fenra/element.h"
#include "fenra/message.h"

namespace fenra {

struct ComboState {
  std::string query;                    // text of the search field; filters the list
  std::vector<std::uint64_t> selected;  // chosen indices, in the order they were chosen
  bool open = false;                    // the list is shown
  std::vector<std::string> items;       // the choices; an index is a position here
  std::optional<std::string> label;
  std::optional<std::string> description;
  std::optional<std::string> placeholder;
  std::optional<std::string> help;
  std::optional<std::string> error;  // replaces help and colours the field
  Message toggle_message;            // absent when not set
  Message dismiss_message;           // absent when not set
  // Not drawn: what a screen reader calls the area around the open list that closes it.
  std::optional<std::string> dismiss_label;
  std::string id;                    // widget id of the field; the open list anchors to it
  std::uint64_t max_chips = 0;
  std::shared_ptr<const std::function<Message(std::string)>> on_search;
  std::shared_ptr<const std::function<Message(std::uint64_t)>> on_select;
  std::shared_ptr<const std::function<Message(std::uint64_t)>> on_remove;
  float popup_offset = 0.0f;
  float popup_width = 0.0f;
  float popup_height = 0.0f;
  bool disabled = false;
  bool chips = false;
  bool searchable = false;
};

// Appends the id to the chosen ids unless it is there already (first-insertion order).
void combo_add_id(ComboState& state, std::uint64_t id);

// The closed control that sits in the page: heading, description, chips, the field with its
// arrow (or search field), and the help or error line.
Element combo_box(const ComboState& state);

// The drop-down list shown while the combo is open, anchored under the field; none when closed.
std::optional<Element> combo_popup_list(const ComboState& state);

// The indices of the items that contain the query, compared in lower case (all when the query
// is empty).
std::vector<std::uint64_t> combo_filter(const ComboState& state);

}  // namespace fenra
