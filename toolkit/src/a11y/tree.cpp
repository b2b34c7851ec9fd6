/*
 * Turns each frame's recorded surfaces into one flat list of accessibility nodes under a single
 * window root, and maps roles and actions to the names they are published under.
 * build_accessibility_tree first orders each surface's widgets with ordered_widgets. It then lists
 * the root's and dialogs' children through content_ids, and emits every widget with add_widget and
 * every item with add_item. All ids come from a11y_node_id with the same surface, kind and key, so
 * the children lists and the emitted nodes agree. The tree's focus is the focused widget on the
 * focused surface, or else the root.
 */
#include "a11y/tree.h"

#include <atspi/atspi-constants.h>

#include <algorithm>
#include <unordered_map>

#include "input/keyboard/reading_order.h"
#include "draw/interaction_records.h"

namespace fenra {

namespace {

// Set in every id built from a surface, so a11y_decode_id can tell those ids apart from
// kA11yRootId and other small ids.
constexpr std::uint64_t kSurfaceBit = std::uint64_t{1} << 48;

// Converts a buffer-pixel rectangle to logical pixels and, for an overlay, shifts it by the
// overlay's offset; main-window nodes stay relative to the window's origin. Example: scale 2,
// offset (100, 50), rect x 40 width 20 on an overlay gives x0 120 and x1 130. A scale of zero or
// less is treated as 1.
A11yBounds bounds_of(const Rect& r, const A11ySurface& s) {
  double k = s.scale > 0 ? 1.0 / double(s.scale) : 1.0;
  double dx = s.is_main ? 0.0 : s.offset_x;
  double dy = s.is_main ? 0.0 : s.offset_y;
  double x = r.x * k + dx, y = r.y * k + dy;
  return {x, y, x + r.width * k, y + r.height * k};
}

// Only the low 32 bits of the widget index identify a widget; the pressed and focused ids are
// masked the same way before they are compared.
std::uint64_t widget_key(const HitRegion& r) {
  return r.widget_index & 0xffffffffu;
}

// UTF-8 byte length of each character; a stray continuation byte counts as a character of its own.
std::vector<std::uint8_t> character_lengths(const std::string& text) {
  std::vector<std::uint8_t> out;
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits choose the length, and a length running past the string is cut to
    // what remains, so the lengths always sum to text.size(). Example: "aé" gives {1, 2}.
    std::size_t n = c < 0x80           ? 1
                    : (c >> 5) == 0x6  ? 2
                    : (c >> 4) == 0xe  ? 3
                    : (c >> 3) == 0x1e ? 4
                                       : 1;
    n = std::min(n, text.size() - i);
    out.push_back(static_cast<std::uint8_t>(n));
    i += n;
  }
  return out;
}

// Character index of a byte offset, clamped to the text's end.
std::size_t character_index(const std::vector<std::uint8_t>& lengths, std::uint64_t byte_offset) {
  // Returns the first character that starts at or past byte_offset, so an offset inside a
  // multi-byte character rounds up to the next character. Example: lengths {1, 2, 1} with offset 2
  // give index 2, and offset 4 or more gives 3.
  std::uint64_t pos = 0;
  std::size_t i = 0;
  for (; i < lengths.size(); ++i) {
    if (pos >= byte_offset) return i;
    pos += lengths[i];
  }
  return lengths.size();
}

// Collects the emitted nodes in emission order, along with the id of the focused widget when one
// is found on the focused surface.
struct Built {
  std::vector<std::pair<std::uint64_t, A11yNode>> nodes;
  std::optional<std::uint64_t> focus;
};

// Emits one widget node, and for a text input also a text-run child pushed right after it. Role,
// enabled state, actions and toggled state all come from the interaction kind; a control with no
// message to send is marked disabled.
void add_widget(const HitRegion& r, const A11ySurface& s, std::uint8_t focused_surface, Built& out,
                bool offscreen = false) {
  std::uint64_t key = widget_key(r);
  std::uint64_t id = a11y_node_id(s.index, A11yNodeKind::Widget, key);
  A11yNode n;
  n.bounds = bounds_of(r.rect, s);
  n.label = r.accessible_name ? r.accessible_name : r.tooltip;
  // Click and Focus are offered by every tap-style control.
  const std::vector<A11yAction> tap_actions{A11yAction::Click, A11yAction::Focus};
  // Press-like controls show as toggled while their widget is the surface's pressed one, compared
  // on the low 32 bits.
  bool pressed = s.pressed && (*s.pressed & 0xffffffffu) == key;
  std::optional<std::pair<std::uint64_t, A11yNode>> text_run;

  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, Interaction::None>) {
          n.role = A11yRole::GenericContainer;
          // A widget with no interaction is published as a disabled section.
          n.disabled = true;
        } else if constexpr (std::is_same_v<K, Interaction::Press>) {
          n.role = A11yRole::Button;
          // A button stays enabled if any one of its four messages is set.
          n.disabled = !(k.message || k.second_message || k.third_message || k.fourth_message);
          n.actions = tap_actions;
          // Giving the button a toggled value makes atspi_role publish it as a toggle button.
          if (pressed) n.toggled = true;
        } else if constexpr (std::is_same_v<K, Interaction::Switch>) {
          n.role = A11yRole::Switch;
          n.disabled = !k.message;
          n.actions = tap_actions;
          n.toggled = k.on;
        } else if constexpr (std::is_same_v<K, Interaction::Checkbox>) {
          n.role = A11yRole::CheckBox;
          n.disabled = !k.message;
          n.actions = tap_actions;
          n.toggled = k.checked;
        } else if constexpr (std::is_same_v<K, Interaction::RadioButton>) {
          n.role = A11yRole::RadioButton;
          n.disabled = !k.message;
          n.actions = tap_actions;
          n.toggled = k.selected;
        } else if constexpr (std::is_same_v<K, Interaction::ListItem> ||
                             std::is_same_v<K, Interaction::WindowControl>) {
          n.role = std::is_same_v<K, Interaction::ListItem> ? A11yRole::ListItem : A11yRole::Button;
          n.disabled = !k.message;
          n.actions = tap_actions;
          if (pressed) n.toggled = true;
        } else if constexpr (std::is_same_v<K, Interaction::TextEdit>) {
          n.role = k.multiline ? A11yRole::MultilineTextInput : A11yRole::TextInput;
          // Enabled when it either reports edits or submits.
          n.disabled = !k.on_change && !k.submit_message;
          n.actions = {A11yAction::Focus, A11yAction::SetValue};
          std::string text;
          // A secret field publishes no text: its value and run stay empty while the label reads
          // "password".
          if (k.secret) {
            n.label = "password";
            n.password = true;
          } else if (auto it = s.edited_text.find(r.widget_index); it != s.edited_text.end()) {
            text = it->second;
          } else {
            text = k.text;
          }
          std::uint64_t run_id = a11y_node_id(s.index, A11yNodeKind::TextRun, key);
          A11yNode run;
          run.role = A11yRole::TextRun;
          run.bounds = n.bounds;
          run.value = text;
          run.character_lengths = character_lengths(text);
          std::uint64_t caret = kEndOfText;
          if (auto it = s.carets.find(r.widget_index); it != s.carets.end()) caret = it->second;
          // The caret is recorded as a byte offset and converted to a character index on the run;
          // the selection is collapsed, with anchor and focus both at that index.
          std::size_t at = character_index(run.character_lengths, caret);
          n.value = text;
          n.text_selection = std::pair{A11yTextPosition{run_id, at}, A11yTextPosition{run_id, at}};
          n.children.push_back(run_id);
          text_run = std::pair{run_id, std::move(run)};
        } else if constexpr (std::is_same_v<K, Interaction::Slider>) {
          n.role = A11yRole::Slider;
          n.disabled = !k.on_change;
          n.actions = {A11yAction::Focus, A11yAction::Decrement, A11yAction::Increment,
                       A11yAction::SetValue};
          // The value is published on a fixed 0 to 1 range with a step of 0.05.
          n.numeric_value = k.value;
          n.min_numeric_value = 0.0;
          n.max_numeric_value = 1.0;
          n.numeric_value_step = 0.05;
        }
      },
      r.interaction.kind);
  // Drawn inside a disabled container: shown insensitive, so not sensitive to a screen reader
  // either, whatever it would send.
  if (r.disabled) n.disabled = true;

  n.offscreen = offscreen;
  // The focused widget always offers Focus, even if its kind did not add it. It becomes the tree's
  // focus only on the focused surface, so the focused widget of a background overlay is not
  // reported as focused.
  if (s.focused && (*s.focused & 0xffffffffu) == key) {
    if (std::find(n.actions.begin(), n.actions.end(), A11yAction::Focus) == n.actions.end())
      n.actions.push_back(A11yAction::Focus);
    if (s.index == focused_surface) out.focus = id;
  }
  out.nodes.emplace_back(id, std::move(n));
  // The run is pushed right after its parent; only text inputs have one.
  if (text_run) out.nodes.push_back(std::move(*text_run));
}

// Emits a non-interactive item, identified by its position in s.items rather than by a widget key,
// which is why content_ids must list items in that same order. A progress indicator carries its
// value on a 0 to 1 range.
void add_item(const AccessibleNode& item, std::size_t position, const A11ySurface& s, Built& out) {
  A11yNode n;
  switch (item.role) {
    case AccessibleRole::Text:
      n.role = A11yRole::Label;
      break;
    case AccessibleRole::Image:
      n.role = A11yRole::Image;
      break;
    case AccessibleRole::Separator:
      n.role = A11yRole::Separator;
      break;
    case AccessibleRole::ProgressIndicator:
      n.role = A11yRole::ProgressIndicator;
      n.numeric_value = item.value;
      n.min_numeric_value = 0.0;
      n.max_numeric_value = 1.0;
      break;
  }
  n.label = item.text;
  n.bounds = bounds_of(item.rect, s);
  n.offscreen = item.offscreen;
  out.nodes.emplace_back(a11y_node_id(s.index, A11yNodeKind::Item, position), std::move(n));
}

// A surface's widgets in reading order, each with whether it is hidden: the hit regions as
// drawn, with the hidden ones (scrolled out of view) put back at their place in drawing order,
// which widget indices follow; every list's rows then all stand at the place of its first row.
using Ordered = std::vector<std::pair<const HitRegion*, bool>>;

// Without lists, the reading order is returned unchanged. Otherwise each list's rows are gathered,
// in the list's own order, at the place where the first of its rows appears in reading order.
// Example: drawn A, r2, B, r1 with the list [r1, r2] gives A, r1, r2, B.
Ordered ordered_widgets(const A11ySurface& s) {
  Ordered drawn = widgets_in_reading_order(s.hit_regions, s.hidden_regions);
  if (s.lists.empty()) return drawn;

  // Row key → its list; the rows by key.
  std::unordered_map<std::uint64_t, std::size_t> list_of;
  for (std::size_t l = 0; l < s.lists.size(); ++l)
    for (auto key : s.lists[l]) list_of.emplace(key, l);
  // When a row key appears more than once, a visible entry replaces a hidden one, so a row counts
  // as hidden only if every appearance is hidden.
  std::unordered_map<std::uint64_t, std::pair<const HitRegion*, bool>> rows;
  for (const auto& entry : drawn)
    if (list_of.count(entry.first->widget_index))
      if (auto [it, added] = rows.emplace(entry.first->widget_index, entry);
          !added && !entry.second)
        it->second = entry;
  Ordered out;
  out.reserve(drawn.size());
  std::vector<bool> done(s.lists.size(), false);
  auto whole_list = [&](std::size_t l) {
    done[l] = true;
    // Keys with no hit region, visible or hidden, are skipped, so that row is not published.
    for (auto key : s.lists[l])
      if (auto it = rows.find(key); it != rows.end()) out.push_back(it->second);
  };
  for (const auto& entry : drawn) {
    auto it = list_of.find(entry.first->widget_index);
    if (it == list_of.end())
      out.push_back(entry);
    else if (!done[it->second])
      whole_list(it->second);
  }
  // Lists never reached through the reading order are walked last, adding whichever of their rows
  // have hit regions.
  for (std::size_t l = 0; l < s.lists.size(); ++l)
    if (!done[l]) whole_list(l);
  return out;
}

// Lists a surface's child ids: its widgets in reading order, hidden ones included, then its items
// by position. These are the same ids add_widget and add_item emit for that surface.
std::vector<std::uint64_t> content_ids(const A11ySurface& s, const Ordered& widgets) {
  std::vector<std::uint64_t> ids;
  ids.reserve(widgets.size() + s.items.size());
  for (const auto& [r, hidden] : widgets)
    ids.push_back(a11y_node_id(s.index, A11yNodeKind::Widget, widget_key(*r)));
  for (std::size_t i = 0; i < s.items.size(); ++i)
    ids.push_back(a11y_node_id(s.index, A11yNodeKind::Item, i));
  return ids;
}

// Scroll actions of a window or dialog: those along the axis of its last scroll area.
std::vector<A11yAction> scroll_actions(const A11ySurface& s) {
  // No axis gives no actions; Vertical gives up and down, Horizontal gives left and right, and any
  // other axis gives all four.
  if (!s.scroll_axis) return {};
  std::vector<A11yAction> out;
  if (*s.scroll_axis != ScrollAxis::Horizontal) {
    out.push_back(A11yAction::ScrollUp);
    out.push_back(A11yAction::ScrollDown);
  }
  if (*s.scroll_axis != ScrollAxis::Vertical) {
    out.push_back(A11yAction::ScrollLeft);
    out.push_back(A11yAction::ScrollRight);
  }
  return out;
}

}  // namespace

// Example: surface 2, kind Item, key 7 gives (1 << 48) | (2 << 40) | (1 << 32) | 7.
std::uint64_t a11y_node_id(std::uint8_t surface_index, A11yNodeKind kind, std::uint64_t key) {
  return kSurfaceBit | (std::uint64_t{surface_index} << 40) |
         (static_cast<std::uint64_t>(kind) << 32) | (key & 0xffffffffu);
}

std::optional<A11yDecodedId> a11y_decode_id(std::uint64_t id) {
  // Rejects ids whose bits from 48 upward are not exactly 1, such as kA11yRootId, and kinds past
  // Surface (3).
  if ((id >> 48) != 1) return std::nullopt;
  auto kind = (id >> 32) & 0xff;
  if (kind > 3) return std::nullopt;
  return A11yDecodedId{static_cast<std::uint8_t>((id >> 40) & 0xff),
                       static_cast<A11yNodeKind>(kind), static_cast<std::uint32_t>(id)};
}

// Only the root is emitted, with no children and empty bounds, and the focus stays on the root.
A11yTreeUpdate initial_accessibility_tree() {
  A11yNode root;
  root.role = A11yRole::Window;
  root.label = "fenra";
  A11yTreeUpdate u;
  u.nodes.emplace_back(kA11yRootId, std::move(root));
  return u;
}

// The root takes the main surface's size, children and scroll actions; when no surface is main, it
// keeps empty bounds and lists only the dialogs.
A11yTreeUpdate build_accessibility_tree(const std::vector<A11ySurface>& surfaces,
                                        std::uint8_t focused_surface_index,
                                        const std::string& app_id) {
  A11yNode root;
  root.role = A11yRole::Window;
  root.label = app_id;
  Built built;
  std::vector<Ordered> widgets;
  widgets.reserve(surfaces.size());
  for (const auto& s : surfaces) {
    widgets.push_back(ordered_widgets(s));
    if (s.is_main) {
      root.bounds = {0, 0, double(s.width), double(s.height)};
      root.children = content_ids(s, widgets.back());
      root.actions = scroll_actions(s);
    }
  }
  // Dialogs follow the main content in the root's children, in surface order.
  for (const auto& s : surfaces)
    if (!s.is_main) root.children.push_back(a11y_node_id(s.index, A11yNodeKind::Surface, 0));

  for (std::size_t k = 0; k < surfaces.size(); ++k) {
    const A11ySurface& s = surfaces[k];
    if (!s.is_main) {
      A11yNode d;
      d.role = A11yRole::Dialog;
      d.label = s.name;
      // Dialog bounds use the overlay's offset and size without scaling, while its widgets' bounds
      // go through bounds_of.
      d.bounds = {double(s.offset_x), double(s.offset_y), double(s.offset_x + s.width),
                  double(s.offset_y + s.height)};
      d.children = content_ids(s, widgets[k]);
      d.actions = scroll_actions(s);
      built.nodes.emplace_back(a11y_node_id(s.index, A11yNodeKind::Surface, 0), std::move(d));
    }
    for (const auto& [r, hidden] : widgets[k])
      add_widget(*r, s, focused_surface_index, built, hidden);
    for (std::size_t i = 0; i < s.items.size(); ++i) add_item(s.items[i], i, s, built);
  }

  A11yTreeUpdate u;
  // The root comes first, then the nodes in emission order: for each surface, its dialog node,
  // then each widget followed by its text run if it has one, then its items.
  u.nodes.reserve(built.nodes.size() + 1);
  u.nodes.emplace_back(kA11yRootId, std::move(root));
  for (auto& n : built.nodes) u.nodes.push_back(std::move(n));
  // With no focused widget on the focused surface, focus falls back to the root.
  u.focus = built.focus.value_or(kA11yRootId);
  return u;
}

bool a11y_overlay_visible(float x, float y, float width, float height, float main_width,
                          float main_height) {
  // A zero-size overlay is never published. Otherwise it must overlap the main window's rectangle
  // starting at (0, 0), and touching edges do not count. Example: x -10 with width 10 gives x +
  // width = 0, so it is not visible.
  if (width == 0 || height == 0) return false;
  return x + width > 0 && y + height > 0 && x < main_width && y < main_height;
}

std::uint8_t a11y_overlay_index(std::size_t n) {
  // Example: n 0 gives 1 and n 253 gives 254; from n 254 on, every overlay gets 255.
  return n < 254 ? static_cast<std::uint8_t>(n + 1) : std::uint8_t{255};
}

// Only Button depends on state: a button holding any toggled value, even false, is published as a
// toggle button.
std::uint32_t atspi_role(const A11yNode& node) {
  switch (node.role) {
    case A11yRole::Window:
      return ATSPI_ROLE_FRAME;
    case A11yRole::Dialog:
      return ATSPI_ROLE_DIALOG;
    case A11yRole::GenericContainer:
      return ATSPI_ROLE_SECTION;
    case A11yRole::Button:
      return node.toggled ? ATSPI_ROLE_TOGGLE_BUTTON : ATSPI_ROLE_PUSH_BUTTON;
    case A11yRole::Switch:
      return ATSPI_ROLE_TOGGLE_BUTTON;
    case A11yRole::CheckBox:
      return ATSPI_ROLE_CHECK_BOX;
    case A11yRole::RadioButton:
      return ATSPI_ROLE_RADIO_BUTTON;
    case A11yRole::ListItem:
      return ATSPI_ROLE_LIST_ITEM;
    case A11yRole::TextInput:
    case A11yRole::MultilineTextInput:
      return ATSPI_ROLE_ENTRY;
    case A11yRole::Slider:
      return ATSPI_ROLE_SLIDER;
    case A11yRole::Label:
      return ATSPI_ROLE_LABEL;
    case A11yRole::Image:
      return ATSPI_ROLE_IMAGE;
    case A11yRole::Separator:
      return ATSPI_ROLE_SEPARATOR;
    case A11yRole::ProgressIndicator:
      return ATSPI_ROLE_PROGRESS_BAR;
    case A11yRole::TextRun:
      return ATSPI_ROLE_STATIC;
  }
  // Reached only for a role value outside the enumeration.
  return ATSPI_ROLE_INVALID;
}

const char* atspi_role_name(const A11yNode& node) {
  // The name is chosen from the published number, so it always matches atspi_role, including the
  // toggle-button case.
  switch (atspi_role(node)) {
    case ATSPI_ROLE_FRAME:
      return "frame";
    case ATSPI_ROLE_DIALOG:
      return "dialog";
    case ATSPI_ROLE_SECTION:
      return "section";
    case ATSPI_ROLE_TOGGLE_BUTTON:
      return "toggle button";
    case ATSPI_ROLE_PUSH_BUTTON:
      return "push button";
    case ATSPI_ROLE_CHECK_BOX:
      return "check box";
    case ATSPI_ROLE_RADIO_BUTTON:
      return "radio button";
    case ATSPI_ROLE_LIST_ITEM:
      return "list item";
    case ATSPI_ROLE_ENTRY:
      return "entry";
    case ATSPI_ROLE_SLIDER:
      return "slider";
    case ATSPI_ROLE_LABEL:
      return "label";
    case ATSPI_ROLE_IMAGE:
      return "image";
    case ATSPI_ROLE_SEPARATOR:
      return "separator";
    case ATSPI_ROLE_PROGRESS_BAR:
      return "progress bar";
    case ATSPI_ROLE_STATIC:
      return "static";
  }
  return "invalid";
}

const char* a11y_action_name(A11yAction action) {
  switch (action) {
    case A11yAction::Click:
      return "click";
    case A11yAction::Focus:
      return "focus";
    case A11yAction::Decrement:
      return "decrement";
    case A11yAction::Increment:
      return "increment";
    case A11yAction::SetValue:
      return "set value";
    case A11yAction::ScrollUp:
      return "scroll up";
    case A11yAction::ScrollDown:
      return "scroll down";
    case A11yAction::ScrollLeft:
      return "scroll left";
    case A11yAction::ScrollRight:
      return "scroll right";
    case A11yAction::ScrollIntoView:
      return "scroll into view";
    case A11yAction::ReplaceText:
      return "replace text";
    case A11yAction::CopyText:
      return "copy text";
    case A11yAction::CutText:
      return "cut text";
    case A11yAction::PasteText:
      return "paste text";
  }
  // Reached only for an action value outside the enumeration.
  return "";
}

}  // namespace fenra
