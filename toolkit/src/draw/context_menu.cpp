#include "draw/context_menu.h"

#include <string>

#include "translations/toolkit_table.h"
#include "widget/colors.h"

namespace fenra {

void draw_context_menu(Canvas& canvas, const ContextMenu& menu) {
  static constexpr const char* kKeys[] = {"context_menu.copy", "context_menu.cut",
                                          "context_menu.paste", "context_menu.delete"};
  const auto [left, top] = menu.position;
  const auto [width, height] = menu.size;
  const Rect box{left, top, width, height};
  canvas.fill_rounded_rect(box, surface_alt_color(), CornerRadii::all(12));
  canvas.stroke_rounded_rect(box, divider_color(), CornerRadii::all(12), 1);
  const float entry = height / 4;
  const float size = 16;
  for (int i = 0; i < 4; ++i) {
    auto text = toolkit_translate(kKeys[i]);
    std::string label = text ? std::string(*text) : std::string(kKeys[i]);
    // Entries that would do nothing (no selection to copy, nothing to paste) are dimmed.
    const bool active = i == 2 ? menu.can_paste : menu.has_selection;
    const float y = top + entry * static_cast<float>(i);
    canvas.draw_text(label, active ? text_primary_color() : text_secondary_color(), left + 16,
                     y + (size * canvas.scale() + entry) / 2 - 2, size);
  }
}

}  // namespace fenra
