// The combo box's element trees, rebuilt from the application's ComboState on every view.

#include <algorithm>
#include <string>
#include <string_view>

#include "fenra/combo_state.h"
#include "fenra/icon_names.h"
#include "fenra/theme.h"
#include "fenra/unicode.h"
#include "theme/assets.h"

namespace fenra {
namespace {

// A single-line label for names, chips and messages; where the text must be shown whole, as with
// the chosen item, the caller sets value on the result.
Element text(std::string t, float size, Color color) {
  Element::Text e;
  e.text = std::move(t);
  e.size = Length::px(size);
  e.color = color;
  e.line_height = 1.0f;
  e.wrap = false;
  e.ellipsis = true;
  return Element(std::move(e));
}

// This one row shape serves the chip strip, each chip's text-and-button pair and the field.
Element row(std::vector<Element> children, float spacing) {
  Element::Row r;
  r.children = std::move(children);
  r.spacing = Length::px(spacing);
  r.padding = Length::px(0);
  r.shrink_widest = true;
  return Element(std::move(r));
}

// v pads top and bottom and h pads left and right; the background is solid and the border is
// optional.
Element container(Element child, float v, float h, float radius, Color bg,
                  std::optional<Element::Border> border) {
  Element::Container c;
  c.child = std::move(child);
  c.padding_top = c.padding_bottom = Length::px(v);
  c.padding_left = c.padding_right = Length::px(h);
  c.radii = CornerRadii::all(radius);
  c.background = Paint{Paint::Solid{bg}};
  c.border = border;
  c.opacity = 1.0f;
  return Element(std::move(c));
}

// Returns no button when the icon cannot be loaded or has no pixels, so callers add a button only
// when one comes back, and the rest of the tree still builds.
std::optional<Element> icon_button(std::string_view name, float px, Color tint, Message message) {
  auto icon = load_icon(name, static_cast<std::uint32_t>(px));
  if (!icon || !icon->pixels) return std::nullopt;
  IconBitmap tinted{
      std::make_shared<const std::vector<std::uint8_t>>(tint_rgba(*icon->pixels, tint)),
      icon->width, icon->height};
  Element::Button b;
  b.content = Element::IconContent{tinted, icon->width, icon->height};
  b.message = std::move(message);
  b.icon_size = Length::px(px);
  b.style = ButtonStyle::Flat;
  b.focusable = true;
  b.repeat = false;
  return Element(std::move(b));
}

}  // namespace

// Returns the indices of items whose lower-cased text contains the lower-cased query, in item
// order; an empty query keeps every item. Example: query "Ab" with items "cab", "xy", "ABC" gives
// 0 and 2.
std::vector<std::uint64_t> combo_filter(const ComboState& state) {
  std::string q = unicode_lower(state.query);
  std::vector<std::uint64_t> out;
  for (std::uint64_t i = 0; i < state.items.size(); ++i)
    if (q.empty() || unicode_lower(state.items[i]).find(q) != std::string::npos) out.push_back(i);
  return out;
}

Element combo_box(const ComboState& s) {
  const Palette pal = active_palette();
  std::vector<Element> col;
  if (s.label)
    col.push_back(text(*s.label, 16, s.disabled ? pal.text_secondary : pal.text_primary));
  if (s.description) col.push_back(text(*s.description, 16, pal.text_secondary));
  // Chips appear only when chips is set and something is selected. At most max_chips of them are
  // drawn, and an out-of-range index is skipped without another item taking its place.
  if (s.chips && !s.selected.empty()) {
    std::vector<Element> chips;
    const std::size_t shown = std::min<std::size_t>(s.selected.size(), s.max_chips);
    for (std::size_t k = 0; k < shown; ++k) {
      const std::uint64_t idx = s.selected[k];
      if (idx >= s.items.size()) continue;
      std::vector<Element> inner;
      inner.push_back(text(s.items[idx], 14, pal.text_primary));
      // A chip gets a close button only when on_remove is supplied; the button's message is built
      // from the item's index.
      if (s.on_remove)
        if (auto b =
                icon_button(icon_names::kWindowClose, 14, pal.text_primary, (*s.on_remove)(idx)))
          inner.push_back(std::move(*b));
      chips.push_back(
          container(row(std::move(inner), 10), 4, 10, 16, pal.surface_alt, std::nullopt));
    }
    // Example: 7 selected with max_chips 5 adds a "+2" after the chips.
    if (s.selected.size() > s.max_chips)
      chips.push_back(
          text("+" + std::to_string(s.selected.size() - s.max_chips), 14, pal.text_secondary));
    col.push_back(row(std::move(chips), 6));
  }

  std::vector<Element> field;
  if (!s.searchable) {
    // A field that is not searchable shows the first selected item, or the placeholder (empty if
    // none) when nothing valid is selected. The spacer then pushes the arrow to the far end.
    const bool valid = !s.selected.empty() && s.selected.front() < s.items.size();
    if (valid) {
      // The chosen item is what the user reads to know the setting: a value, wrapped where the
      // field is too narrow for it, never shortened.
      Element chosen = text(s.items[s.selected.front()], 16, pal.text_primary);
      chosen.as<Element::Text>()->value = true;
      field.push_back(std::move(chosen));
    } else {
      field.push_back(text(s.placeholder.value_or(""), 16, pal.text_secondary));
    }
    Element::Spacer fill;
    fill.flex = 1;
    field.push_back(Element(fill));
  } else {
    Element::TextField tf;
    tf.placeholder = s.placeholder.value_or("");
    tf.text = s.query;
    tf.rows = 5;
    if (s.on_search) {
      // Each edit's text goes through this copy of on_search to build the message the field sends.
      auto forward = s.on_search;
      tf.on_change =
          make_text_callback([forward](std::string t) { return (*forward)(std::move(t)); });
    }
    // Flex 1 lets the text field take the width that the arrow leaves.
    Element::Expanded ex;
    ex.child = Element(std::move(tf));
    ex.flex = 1;
    field.push_back(Element(std::move(ex)));
  }
  // The field and its arrow draw the choice and an icon: a screen reader names both by the
  // heading above them.
  if (auto arrow = icon_button(s.open ? icon_names::kUpSimple : icon_names::kDownSimple, 18,
                               pal.text_primary, s.toggle_message)) {
    arrow->as<Element::Button>()->label = s.label;
    field.push_back(std::move(*arrow));
  }
  // An error turns the field to the danger colours and takes the help line's place below it; help
  // shows only when there is no error.
  const bool err = s.error.has_value();
  Element box =
      container(row(std::move(field), 8), 12, 16, 32, err ? pal.danger_bg : pal.surface_alt,
                Element::Border{err ? pal.danger : pal.divider, 1});
  // The whole box toggles the popup and carries s.id, which is the anchor that combo_popup_list
  // places the list against.
  Element::GestureArea g;
  g.message = s.toggle_message;
  g.id = s.id;
  g.label = s.label;
  g.child = std::move(box);
  col.push_back(Element(std::move(g)));
  if (s.error)
    col.push_back(text(*s.error, 14, pal.danger));
  else if (s.help)
    col.push_back(text(*s.help, 14, pal.text_secondary));

  Element::Column c;
  c.children = std::move(col);
  c.spacing = Length::px(8);
  c.padding = Length::px(0);
  return Element(std::move(c));
}

// Builds nothing while the popup is closed. Otherwise it builds a stack holding an optional
// full-size backdrop and the list anchored to the box.
std::optional<Element> combo_popup_list(const ComboState& s) {
  if (!s.open) return std::nullopt;
  const Palette pal = active_palette();
  Element::Column list;
  list.padding = Length::px(4);
  list.spacing = Length::px(0);
  auto listed = combo_filter(s);
  for (auto i : listed) {
    Element::ListItem li;
    li.title = s.items[i];
    // An entry is read to choose it, as the chosen one is read in the field: whole, wrapped
    // where the list is too narrow for it.
    li.title_is_value = true;
    // An entry is marked selected when its index appears anywhere in selected.
    li.selected = std::find(s.selected.begin(), s.selected.end(), i) != s.selected.end();
    if (s.on_select) li.message = (*s.on_select)(i);
    list.children.push_back(Element(std::move(li)));
  }
  // Takes the place of entries when the filter keeps nothing, which includes an empty items list.
  if (listed.empty()) list.children.push_back(text("No matches", 14, pal.text_secondary));
  Element::Scroll scroll;
  scroll.child = Element(std::move(list));
  scroll.axis = ScrollAxis::Vertical;
  Element::Layer layer;
  // Negative popup sizes clamp to 0.
  layer.width = std::max(s.popup_width, 0.0f);
  layer.height = std::max(s.popup_height, 0.0f);
  layer.child = Element(std::move(scroll));
  layer.fade = 0;
  Element box = container(Element(std::move(layer)), 8, 8, 32, pal.surface_alt,
                          Element::Border{pal.divider, 1});

  Element::Stack stack;
  // The backdrop exists only when a dismiss message is set. It is added before the anchored list
  // and stretched over the whole stack, so it covers the area around the list.
  if (s.dismiss_message) {
    Element::Spacer fill;
    fill.flex = 1;
    Element::GestureArea backdrop;
    backdrop.message = s.dismiss_message;
    backdrop.label = s.dismiss_label;
    backdrop.child = Element(fill);
    Element::StackSlot slot;
    slot.child = Element(std::move(backdrop));
    slot.halign = SlotAlign::Stretch;
    slot.valign = SlotAlign::Stretch;
    stack.children.push_back(std::move(slot));
  }
  Element::Anchored anchored;
  anchored.child = std::move(box);
  anchored.anchor = s.id;
  // Places the list relative to the element whose id is s.id, the gesture area built by combo_box,
  // shifted by popup_offset.
  anchored.offset = s.popup_offset;
  Element::StackSlot slot;
  slot.child = Element(std::move(anchored));
  slot.halign = SlotAlign::Start;
  slot.valign = SlotAlign::Start;
  stack.children.push_back(std::move(slot));
  return Element(std::move(stack));
}

}  // namespace fenra
