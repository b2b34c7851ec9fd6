#pragma once
// Where a press lands on a text field's open context menu: on one of its rows (copy, cut, paste,
// delete), enabled or not, or outside it, which closes the menu.

#include <optional>

#include "draw/context_menu_drawing.h"
#include "draw/interaction_records.h"

namespace fenra {

struct ContextMenuHit {
  std::optional<ContextMenuRow> row;  // none: outside the menu
  bool enabled = false;               // the row can act now
};

ContextMenuHit context_menu_hit(const ContextMenu& menu, float x, float y);

}  // namespace fenra
