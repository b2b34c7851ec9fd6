#pragma once
// Widget trees shared by the scene-picture tests and the drawing benchmarks.

#include <optional>
#include <string>

#include "fenra/element.h"
#include "fenra/theme.h"
#include "theme/active.h"

namespace scenes {

using namespace fenra;

inline Element text(std::string t, float size = 16) {
  Element::Text e;
  e.text = std::move(t);
  e.size = Length::px(size);
  e.color = Color{0.1f, 0.1f, 0.1f, 1};
  return Element(std::move(e));
}

inline Element button(std::string label, ButtonStyle style, bool enabled = true) {
  Element::Button b;
  b.content = std::move(label);
  b.style = style;
  if (enabled) b.message = Message::of(1);
  return Element(std::move(b));
}

inline Element list_item(std::string title, std::optional<std::string> subtitle = {},
                         std::optional<std::string> detail = {}) {
  Element::ListItem li;
  li.title = std::move(title);
  li.subtitle = std::move(subtitle);
  li.detail = std::move(detail);
  li.message = Message::of(2);
  return Element(std::move(li));
}

// A settings-like page: a column of rows in a vertical scroll, a button row, a stack with an
// element anchored under a named widget, and a disabled container.
inline Element settings_page(int rows = 12) {
  Element::Column list;
  list.spacing = Length::px(4);
  list.padding = Length::px(8);
  for (int i = 0; i < rows; ++i) {
    if (i % 3 == 0)
      list.children.push_back(list_item("Row " + std::to_string(i), "Subtitle text", "On"));
    else
      list.children.push_back(list_item("Row " + std::to_string(i), std::nullopt, "Detail"));
  }
  Element::Scroll scroll;
  scroll.child = Element(std::move(list));

  Element::Row buttons;
  buttons.spacing = Length::px(8);
  buttons.children.push_back(button("Apply", ButtonStyle::Primary));
  buttons.children.push_back(button("Cancel", ButtonStyle::Secondary));
  buttons.children.push_back(button("Off", ButtonStyle::Primary, false));

  Element::Stack stack;
  {
    Element::StackSlot base;
    Element::Button anchor;
    anchor.content = std::string("Anchor");
    anchor.id = "page/anchor";
    anchor.message = Message::of(3);
    base.child = Element(std::move(anchor));
    base.halign = SlotAlign::Center;
    stack.children.push_back(std::move(base));
    Element::StackSlot hanging;
    Element::Anchored a;
    a.anchor = "page/anchor";
    a.offset = 4;
    Element::ProgressBar bar;
    bar.color = Color{0.2f, 0.4f, 0.9f, 1};
    bar.fraction = 0.6f;
    Element::Container c;
    c.child = Element(bar);
    c.max_width = 120;
    a.child = Element(std::move(c));
    hanging.child = Element(std::move(a));
    stack.children.push_back(std::move(hanging));
  }

  Element::Switch sw;
  sw.label = "Disabled switch";
  sw.message = Message::of(4);
  sw.on = true;
  Element::Container disabled;
  disabled.disabled = true;
  disabled.opacity = 0.5f;
  disabled.padding_left = disabled.padding_right = Length::px(16);
  disabled.child = Element(std::move(sw));

  Element::Column page;
  page.spacing = Length::px(8);
  page.padding = Length::px(12);
  page.children.push_back(text("Settings", 22));
  page.children.push_back(Element(std::move(scroll)));
  page.children.push_back(Element(std::move(buttons)));
  page.children.push_back(Element(std::move(stack)));
  page.children.push_back(Element(std::move(disabled)));
  return Element(std::move(page));
}

// Installs a plain built-in theme (not marked as a fallback) so pictures do not depend on the
// installed themes.
inline void use_builtin_theme() {
  reset_active_theme_for_tests();
  Theme t = fallback_theme();
  // A coloured accent, so that primary buttons and selections stand apart from the text.
  t.light.slots["accent"] = Slot{Slot::Color{Color{0.0f, 0.55f, 0.5f, 1}, {}}};
  set_active_theme(std::move(t));
  set_dark(false);
}

}  // namespace scenes
