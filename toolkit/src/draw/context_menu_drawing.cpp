#include "draw/context_menu_drawing.h"

#include <algorithm>
#include <string>

#include "fenra/theme.h"
#include "translations/toolkit_table.h"

namespace fenra {

namespace {

constexpr const char* kKeys[kContextMenuRowCount] = {"context_menu.copy", "context_menu.cut",
                                                     "context_menu.paste", "context_menu.delete"};
constexpr float kRadius = 8;
constexpr float kHighlightRadius = 6;
constexpr float kLabelSize = 14;

}  // namespace

std::array<bool, kContextMenuRowCount> context_menu_entries_enabled(const ContextMenu& menu) {
  // A hidden text never leaves its field, so copy and cut are not offered there; the keys
  // refuse them too.
  const bool may_copy = menu.has_selection && !menu.secret;
  return {may_copy, may_copy, menu.can_paste, menu.has_selection};
}

int context_menu_highlighted_row(const ContextMenu& menu) {
  // Copy leads when a selection can be copied, paste otherwise; a row that would do nothing is
  // not the highlighted one while another row acts, so a password field's selection lights the
  // first row that acts. When none acts, the leading row stays lit, drawn unavailable.
  const auto enabled = context_menu_entries_enabled(menu);
  const int preferred =
      static_cast<int>(menu.has_selection ? ContextMenuRow::Copy : ContextMenuRow::Paste);
  if (enabled[static_cast<std::size_t>(preferred)]) return preferred;
  for (int i = 0; i < kContextMenuRowCount; ++i)
    if (enabled[static_cast<std::size_t>(i)]) return i;
  return preferred;
}

void draw_context_menu(Canvas& canvas, const ContextMenu& menu) {
  const Palette p = active_palette();
  const auto [x, y] = menu.position;
  const auto [width, height] = menu.size;
  // The menu is opened as many times larger as the buffer scale: corners, insets, lines and
  // labels grow with it, so that every label stays inside its row and a press lands on the
  // row drawn under it.
  const float u = height / kContextMenuHeight;
  const float label_size = kLabelSize * u / std::max(canvas.scale(), 1.0f);
  const Rect box{x, y, width, height};
  canvas.fill_rounded_rect(box, p.surface, CornerRadii::all(kRadius * u));
  canvas.stroke_rounded_rect(box, p.divider, CornerRadii::all(kRadius * u), u);
  const float rh = height * 0.25f;
  const int lit = context_menu_highlighted_row(menu);
  const float lit_top = y + rh * static_cast<float>(lit);
  canvas.fill_rounded_rect(Rect{x + 4 * u, lit_top + 2 * u, width - 8 * u, rh - 4 * u},
                           p.surface_alt, CornerRadii::all(kHighlightRadius * u));
  const auto enabled = context_menu_entries_enabled(menu);
  for (int i = 0; i < kContextMenuRowCount; ++i) {
    auto text = toolkit_translate(kKeys[i]);
    std::string label = text ? std::string(*text) : std::string(kKeys[i]);
    const float top = y + rh * static_cast<float>(i);
    canvas.draw_text(label, enabled[i] ? p.text_primary : p.text_secondary, x + 16 * u,
                     top + rh * 0.5f + 5 * u, label_size);
  }
  for (int i = 1; i < kContextMenuRowCount; ++i) {
    const float top = y + rh * static_cast<float>(i);
    canvas.draw_line(p.divider, x + 8 * u, top, x + width - 8 * u, top, u);
  }
}

}  // namespace fenra
