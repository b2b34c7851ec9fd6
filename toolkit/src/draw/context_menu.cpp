#include "draw/context_menu.h"

#include <string>

#include "fenra/theme.h"
#include "translations/toolkit_table.h"

namespace fenra {

namespace {

constexpr const char* kKeys[] = {"context_menu.copy", "context_menu.cut", "context_menu.paste",
                                 "context_menu.delete"};
constexpr float kRadius = 8;
constexpr float kHighlightRadius = 6;
constexpr float kLabelSize = 14;

}  // namespace

std::array<bool, 4> context_menu_entries_enabled(const ContextMenu& menu) {
  // A hidden text never leaves its field, so copy and cut are not offered there; the keys
  // refuse them too.
  const bool may_copy = menu.has_selection && !menu.secret;
  return {may_copy, may_copy, menu.can_paste, menu.has_selection};
}

std::optional<int> context_menu_highlighted_row(const ContextMenu& menu) {
  // Copy leads when a selection can be copied, paste otherwise; a row that would do nothing is
  // never the highlighted one, so a password field's selection lights the first row that acts.
  const auto enabled = context_menu_entries_enabled(menu);
  const int preferred = menu.has_selection ? 0 : 2;
  if (enabled[static_cast<std::size_t>(preferred)]) return preferred;
  for (int i = 0; i < 4; ++i)
    if (enabled[static_cast<std::size_t>(i)]) return i;
  return std::nullopt;
}

void draw_context_menu(Canvas& canvas, const ContextMenu& menu) {
  const Palette p = active_palette();
  const auto [x, y] = menu.position;
  const auto [width, height] = menu.size;
  const Rect box{x, y, width, height};
  canvas.fill_rounded_rect(box, p.surface, CornerRadii::all(kRadius));
  canvas.stroke_rounded_rect(box, p.divider, CornerRadii::all(kRadius), 1);
  const float rh = height * 0.25f;
  if (const auto lit = context_menu_highlighted_row(menu)) {
    const float lit_top = y + rh * static_cast<float>(*lit);
    canvas.fill_rounded_rect(Rect{x + 4, lit_top + 2, width - 8, rh - 4}, p.surface_alt,
                             CornerRadii::all(kHighlightRadius));
  }
  const auto enabled = context_menu_entries_enabled(menu);
  for (int i = 0; i < 4; ++i) {
    auto text = toolkit_translate(kKeys[i]);
    std::string label = text ? std::string(*text) : std::string(kKeys[i]);
    const float top = y + rh * static_cast<float>(i);
    canvas.draw_text(label, enabled[i] ? p.text_primary : p.text_secondary, x + 16,
                     top + rh * 0.5f + 5, kLabelSize);
  }
  for (int i = 1; i < 4; ++i) {
    const float top = y + rh * static_cast<float>(i);
    canvas.draw_line(p.divider, x + 8, top, x + width - 8, top, 1);
  }
}

}  // namespace fenra
