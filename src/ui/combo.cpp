/*
 * Draws the pages' drop-down from a fenra::ComboState. combo_field builds the caption and a
 * trigger row showing the current choice. combo_popup_list returns something only while the combo
 * is open: a stack of a full-size scrim and the option list. The list is anchored to the trigger
 * through spec.id, so the same id must be on both the trigger and the anchor. The list is filtered
 * against the query, ignoring case, through search_lower.
 */
#include "ui/combo.h"

#include <algorithm>
#include <string>

#include "fenra/icons.h"
#include "fenra/theme.h"
#include "ui/search_text.h"
#include "ui/widgets.h"

namespace talvio {

namespace {

// The themed icon is tinted to the primary text colour and shown as a flat button. When the icon
// cannot be loaded or has no pixels, a text triangle is drawn instead; it points up while the list
// is open.
Element chevron(bool open) {
  const auto palette = fenra::active_palette();
  const char* name = open ? "general/up-simple" : "general/down-simple";
  if (auto icon = fenra::load_icon(name, 18); icon && icon->pixels) {
    auto px = std::make_shared<const std::vector<std::uint8_t>>(
        fenra::tint_rgba(*icon->pixels, palette.text_primary));
    Element::Button b;
    b.content = Element::IconContent{fenra::IconBitmap{px, icon->width, icon->height}, icon->width,
                                     icon->height};
    b.icon_size = fenra::Length::px(18);
    b.style = fenra::ButtonStyle::Flat;
    return b;
  }
  return text(open ? "\u25b2" : "\u25bc", 14, palette.text_primary);
}

}  // namespace

fenra::Element combo_field(const fenra::ComboState& spec) {
  const auto palette = fenra::active_palette();
  auto col = page_column(4, 0);
  col.center_horizontal = false;
  if (spec.label) col.children.emplace_back(text(*spec.label, 16, palette.text_primary));

  std::string shown;
  // Only the first selected index is shown. An empty selection or an index past the end of the
  // items falls back to the placeholder, or to empty text when there is none.
  if (!spec.selected.empty() && spec.selected.front() < spec.items.size()) {
    shown = spec.items[spec.selected.front()];
  } else if (spec.placeholder) {
    shown = *spec.placeholder;
  }
  auto trigger = page_row(8);
  trigger.children.emplace_back(text(shown, 16, palette.text_primary));
  trigger.children.emplace_back(flexible_spacer());
  trigger.children.emplace_back(chevron(spec.open));
  // Without a toggle message the trigger is a plain row with no gesture area and no id, so nothing
  // can open the list from it.
  if (spec.toggle_message) {
    Element::GestureArea press;
    press.message = spec.toggle_message;
    press.child = Element(std::move(trigger));
    press.id = spec.id;
    col.children.emplace_back(std::move(press));
  } else {
    col.children.emplace_back(std::move(trigger));
  }
  return col;
}

std::optional<fenra::Element> combo_popup_list(const fenra::ComboState& spec) {
  if (!spec.open) return std::nullopt;
  const auto palette = fenra::active_palette();

  Element::GestureArea scrim;
  // The scrim's slot is stretched over the whole stack, so a tap anywhere outside the list sends
  // the dismiss message.
  scrim.message = spec.dismiss_message;
  scrim.child = Element(flexible_spacer());

  // The query is lowercased once and each item per pass; an item stays when it contains the query
  // as a substring, so "Ab" keeps "cab". An empty query keeps every item.
  const std::string filter = search_lower(spec.query);
  auto list = page_column(0, 0);
  for (std::size_t i = 0; i < spec.items.size(); ++i) {
    if (!filter.empty() && search_lower(spec.items[i]).find(filter) == std::string::npos) continue;
    Element::ListItem item;
    item.title = spec.items[i];
    item.inset = fenra::Length::px(8);
    // i is the item's index in the full list, not its position after filtering, so the selection
    // marks and on_select stay correct while filtering hides items.
    item.selected = std::find(spec.selected.begin(), spec.selected.end(), i) != spec.selected.end();
    if (spec.on_select) item.message = (*spec.on_select)(i);
    list.children.emplace_back(std::move(item));
  }
  // When the filter hides every item, one plain text row stands in for the list.
  if (list.children.empty()) {
    list.children.emplace_back(text("No matches", 14, palette.text_secondary));
  }
  Element::Scroll scroll;
  scroll.child = Element(std::move(list));
  Element::Container box;
  box.background = fenra::Paint{fenra::Paint::Solid{palette.surface}};
  box.max_width = spec.popup_width;
  box.child = Element(std::move(scroll));
  Element::Anchored hung;
  hung.child = Element(std::move(box));
  hung.anchor = spec.id;
  hung.offset = spec.popup_offset;

  // The scrim goes in first, so the anchored list is drawn above it and taps on the list reach the
  // list rather than the scrim.
  Element::Stack stack;
  Element::StackSlot back;
  back.child = Element(std::move(scrim));
  back.halign = fenra::SlotAlign::Stretch;
  back.valign = fenra::SlotAlign::Stretch;
  stack.children.push_back(std::move(back));
  Element::StackSlot front;
  front.child = Element(std::move(hung));
  stack.children.push_back(std::move(front));
  return Element(std::move(stack));
}

}  // namespace talvio
