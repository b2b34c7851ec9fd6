/*
 * Turns the loop's tree updates into the published tree that the AT-SPI objects answer from, and
 * works out what a client sees of a node: its interface bits and names, actions, text, caret and
 * state bits. publish_tree links each node to its parent and its index there, and drops children
 * that have no node. atspi_events compares two published trees and lists the events a client needs
 * to follow the change; it uses atspi_interfaces to decide whether a node is still the same object
 * and atspi_states to find state changes. atspi_listener_matches decides whether a client's
 * listener entry covers an event. Text offsets are counted in code points through utf8_length and
 * utf8_offset.
 */
#include "a11y/atspi_model.h"

#include <atspi/atspi-constants.h>

#include <algorithm>
#include <cctype>
#include <unordered_set>

#include "fenra/utf8.h"

namespace fenra {

namespace {

// A node with no text gets a reference to this string, so callers always receive a string that
// outlives the call.
const std::string kEmpty;

void set_state(std::array<std::uint32_t, 2>& w, AtspiStateType s) {
  // State n lives in word n / 32 at bit n % 32, so state 35 sets bit 3 of the second word.
  auto n = static_cast<unsigned>(s);
  w[n / 32] |= 1u << (n % 32);
}

bool has_state(const std::array<std::uint32_t, 2>& w, AtspiStateType s) {
  auto n = static_cast<unsigned>(s);
  return (w[n / 32] >> (n % 32)) & 1u;
}

bool has_action(const A11yNode& n, A11yAction a) {
  return std::find(n.actions.begin(), n.actions.end(), a) != n.actions.end();
}

bool is_text_input(const A11yNode& n) {
  return n.role == A11yRole::TextInput || n.role == A11yRole::MultilineTextInput;
}

// Lower case without '-' and '_': how listener entries and event names are compared.
std::string normalised(std::string_view s) {
  // For example, "State-Changed" and "state_changed" both become "statechanged".
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '-' && c != '_')
      out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return out;
}

}  // namespace

std::size_t utf8_length(const std::string& text) {
  // Counts every byte that is not a continuation byte, which gives one count per code point:
  // "héllo" is 6 bytes and 5 characters.
  std::size_t n = 0;
  for (char c : text)
    if (!utf8_continuation(c)) ++n;
  return n;
}

std::size_t utf8_offset(const std::string& text, std::size_t n) {
  // Returns the byte index where code point n starts, counting from 0; in "héllo" code point 2
  // starts at byte 3. Any n at or past the length gives the text's size, so a slice up to it runs
  // to the end.
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (utf8_continuation(text[i])) continue;
    if (seen == n) return i;
    ++seen;
  }
  return text.size();
}

A11yPublishedTree publish_tree(A11yTreeUpdate update, bool window_active) {
  A11yPublishedTree t;
  t.root = update.root;
  t.focus = update.focus;
  t.window_active = window_active;
  t.nodes.reserve(update.nodes.size());
  // The nodes are moved out of the update, which this function takes by value.
  for (auto& [id, node] : update.nodes) t.nodes[id].node = std::move(node);
  // Parent and index come from each parent's list and count only children that have a node, so
  // each index matches the list left after the erase below. If two parents name the same child,
  // the parent visited last wins.
  for (auto& [id, p] : t.nodes) {
    std::int32_t i = 0;
    for (auto child : p.node.children) {
      auto it = t.nodes.find(child);
      if (it == t.nodes.end()) continue;
      it->second.parent = id;
      it->second.index_in_parent = i++;
    }
  }
  // Children the update names without a node of their own are not published.
  for (auto& [id, p] : t.nodes)
    std::erase_if(p.node.children, [&](std::uint64_t c) { return !t.nodes.count(c); });
  return t;
}

std::uint32_t atspi_interfaces(const A11yNode& n) {
  // Every node has Accessible and Component.
  std::uint32_t mask = kAtspiAccessible | kAtspiComponent;
  // A window or dialog offers its scroll actions only while a page there scrolls; it keeps the
  // interface all the same, so that it stays one object from page to page (a node whose
  // interfaces change is exported anew, and a reference a client holds would stop answering).
  if (!atspi_actions(n).empty() || n.role == A11yRole::Window || n.role == A11yRole::Dialog)
    mask |= kAtspiAction;
  // Sliders and progress indicators carry a value. Text inputs, text runs and labels carry text,
  // and only an enabled text input is editable, so disabling a field changes its interfaces and
  // makes it another object.
  if (n.role == A11yRole::Slider || n.role == A11yRole::ProgressIndicator) mask |= kAtspiValue;
  if (is_text_input(n) || n.role == A11yRole::TextRun || n.role == A11yRole::Label)
    mask |= kAtspiText;
  if (is_text_input(n) && !n.disabled) mask |= kAtspiEditableText;
  return mask;
}

std::vector<std::string> atspi_interface_names(std::uint32_t mask) {
  std::vector<std::string> out;
  if (mask & kAtspiAccessible) out.emplace_back("org.a11y.atspi.Accessible");
  if (mask & kAtspiComponent) out.emplace_back("org.a11y.atspi.Component");
  if (mask & kAtspiAction) out.emplace_back("org.a11y.atspi.Action");
  if (mask & kAtspiValue) out.emplace_back("org.a11y.atspi.Value");
  if (mask & kAtspiText) out.emplace_back("org.a11y.atspi.Text");
  if (mask & kAtspiEditableText) out.emplace_back("org.a11y.atspi.EditableText");
  return out;
}

std::vector<A11yAction> atspi_actions(const A11yNode& n) {
  std::vector<A11yAction> out;
  // SetValue is left out of the named actions; clients reach it through the Value setter and
  // EditableText instead.
  for (auto a : n.actions)
    if (a != A11yAction::SetValue) out.push_back(a);
  return out;
}

const std::string& atspi_text(const A11yNode& n) {
  // A label's text is its label and every other node's text is its value; if either is missing,
  // the result is the empty string.
  if (n.role == A11yRole::Label) return n.label ? *n.label : kEmpty;
  return n.value ? *n.value : kEmpty;
}

std::int32_t atspi_caret(const A11yNode& n) {
  // The caret is the character index of the selection's second end; with no selection it is 0.
  if (!n.text_selection) return 0;
  return static_cast<std::int32_t>(n.text_selection->second.character_index);
}

std::array<std::uint32_t, 2> atspi_states(const A11yPublishedTree& tree, std::uint64_t id) {
  std::array<std::uint32_t, 2> w{0, 0};
  const A11yPublishedNode* p = tree.find(id);
  if (!p) return w;
  const A11yNode& n = p->node;
  set_state(w, ATSPI_STATE_VISIBLE);
  // A row scrolled out of its list is there, but not on screen.
  if (!n.offscreen) set_state(w, ATSPI_STATE_SHOWING);
  // Windows and dialogs always count as enabled and sensitive, even when marked disabled.
  if (!n.disabled || n.role == A11yRole::Window || n.role == A11yRole::Dialog) {
    set_state(w, ATSPI_STATE_ENABLED);
    set_state(w, ATSPI_STATE_SENSITIVE);
  }
  if (id == tree.root) {
    set_state(w, ATSPI_STATE_RESIZABLE);
    if (tree.window_active) set_state(w, ATSPI_STATE_ACTIVE);
  }
  if (has_action(n, A11yAction::Focus)) {
    set_state(w, ATSPI_STATE_FOCUSABLE);
    // The root never reports focused, even when the focus id points at it.
    if (id == tree.focus && id != tree.root) set_state(w, ATSPI_STATE_FOCUSED);
  }
  switch (n.role) {
    case A11yRole::Switch:
    case A11yRole::CheckBox:
    case A11yRole::RadioButton:
      set_state(w, ATSPI_STATE_CHECKABLE);
      if (n.toggled.value_or(false)) set_state(w, ATSPI_STATE_CHECKED);
      break;
    case A11yRole::Button:
    case A11yRole::ListItem:
      if (n.role == A11yRole::ListItem) set_state(w, ATSPI_STATE_SELECTABLE);
      if (n.toggled.value_or(false)) set_state(w, ATSPI_STATE_PRESSED);
      break;
    case A11yRole::TextInput:
    case A11yRole::MultilineTextInput:
      if (!n.disabled) set_state(w, ATSPI_STATE_EDITABLE);
      set_state(w,
                n.role == A11yRole::TextInput ? ATSPI_STATE_SINGLE_LINE : ATSPI_STATE_MULTI_LINE);
      set_state(w, ATSPI_STATE_SELECTABLE_TEXT);
      break;
    case A11yRole::Slider:
    case A11yRole::Separator:
      set_state(w, ATSPI_STATE_HORIZONTAL);
      break;
    case A11yRole::ProgressIndicator:
      set_state(w, ATSPI_STATE_READ_ONLY);
      break;
    default:
      break;
  }
  return w;
}

std::vector<AtspiEvent> atspi_events(const A11yPublishedTree& before,
                                     const A11yPublishedTree& after) {
  std::vector<AtspiEvent> out;
  using K = AtspiEvent::Kind;
  // A node whose interfaces change is exported anew: to clients it is another object.
  auto same_object = [&](std::uint64_t id) {
    const auto* a = before.find(id);
    const auto* b = after.find(id);
    return a && b && atspi_interfaces(a->node) == atspi_interfaces(b->node);
  };

  // Children removed and added, on parents present in both trees.
  for (const auto& [id, now] : after.nodes) {
    // A parent that is new in this tree, or exported anew, is skipped: a client learns of it as a
    // whole object, not through child events.
    const A11yPublishedNode* was = before.find(id);
    if (!was || !same_object(id)) continue;
    const auto& old_children = was->node.children;
    const auto& new_children = now.node.children;
    // An unchanged list is skipped only if every child is still the same object. A child whose
    // interfaces changed must be removed and added again at the same index.
    if (old_children == new_children &&
        std::all_of(new_children.begin(), new_children.end(), same_object))
      continue;
    std::unordered_set<std::uint64_t> kept_new(new_children.begin(), new_children.end());
    std::unordered_set<std::uint64_t> kept_old(old_children.begin(), old_children.end());
    // Removals run from the last index down to the first, so applying them in order leaves each
    // earlier index in place. Additions then run upward, with indices in the new list. A child
    // that only changes position sends no event: [7, 8] becoming [8, 7] sends nothing.
    for (std::size_t i = old_children.size(); i-- > 0;) {
      auto c = old_children[i];
      if (kept_new.count(c) && same_object(c)) continue;
      out.push_back({K::ChildRemoved, id, {}, static_cast<std::int32_t>(i), 0, c});
    }
    for (std::size_t i = 0; i < new_children.size(); ++i) {
      auto c = new_children[i];
      if (kept_old.count(c) && same_object(c)) continue;
      out.push_back({K::ChildAdded, id, {}, static_cast<std::int32_t>(i), 0, c});
    }
  }

  // Changes of nodes that stay the same object.
  for (const auto& [id, now] : after.nodes) {
    // A node that is new or exported anew is skipped here, so it sends no change events.
    if (!same_object(id)) continue;
    const A11yNode& a = before.find(id)->node;
    const A11yNode& b = now.node;
    // Name changes of text runs are not reported.
    if (a.label != b.label && b.role != A11yRole::TextRun)
      out.push_back({K::NameChanged, id, {}, 0, 0, 0, b.label.value_or("")});
    auto sa = atspi_states(before, id), sb = atspi_states(after, id);
    // Only these five states are compared; any other state changes without an event.
    for (auto [state, nick] :
         {std::pair{ATSPI_STATE_CHECKED, "checked"}, std::pair{ATSPI_STATE_PRESSED, "pressed"},
          std::pair{ATSPI_STATE_SENSITIVE, "sensitive"}, std::pair{ATSPI_STATE_ENABLED, "enabled"},
          std::pair{ATSPI_STATE_SHOWING, "showing"}}) {
      bool on = has_state(sb, state);
      if (has_state(sa, state) != on) out.push_back({K::StateChanged, id, nick, on ? 1 : 0});
    }
    // A value that becomes absent sends no event.
    if (b.numeric_value && a.numeric_value != b.numeric_value)
      out.push_back({K::ValueChanged, id, "accessible-value", 0, 0, 0, {}, *b.numeric_value});
    if (is_text_input(b)) {
      const std::string& ta = atspi_text(a);
      const std::string& tb = atspi_text(b);
      if (ta != tb) {
        // Common prefix and suffix in code points: what lies between was replaced.
        std::size_t p = 0;
        while (p < ta.size() && p < tb.size() && ta[p] == tb[p]) ++p;
        p = utf8_char_start(ta, p);
        // The suffix may not reach into the prefix, and it is shortened until it starts on a code
        // point's first byte. For "cat" becoming "cart": p = 2 and s = 1, so nothing is removed
        // and "r" is inserted at character 2.
        std::size_t s = 0;
        while (s < ta.size() - p && s < tb.size() - p &&
               ta[ta.size() - 1 - s] == tb[tb.size() - 1 - s])
          ++s;
        while (s > 0 && utf8_continuation(ta[ta.size() - s])) --s;
        // The start and both lengths are reported in characters, not bytes.
        auto start = static_cast<std::int32_t>(utf8_length(ta.substr(0, p)));
        std::string removed = ta.substr(p, ta.size() - s - p);
        std::string inserted = tb.substr(p, tb.size() - s - p);
        if (!removed.empty())
          out.push_back({K::TextDeleted, id, "delete", start,
                         static_cast<std::int32_t>(utf8_length(removed)), 0, removed});
        if (!inserted.empty())
          out.push_back({K::TextInserted, id, "insert", start,
                         static_cast<std::int32_t>(utf8_length(inserted)), 0, inserted});
      }
      // The caret is compared only for text inputs.
      if (atspi_caret(a) != atspi_caret(b)) out.push_back({K::CaretMoved, id, {}, atspi_caret(b)});
    }
  }

  if (before.focus != after.focus) {
    // The old focus loses focused only if it is still the same object. The new focus gains
    // focused, plus a Focus event, only if it is in the new tree. Neither event is sent for the
    // root.
    if (before.focus != before.root && same_object(before.focus))
      out.push_back({K::StateChanged, before.focus, "focused", 0});
    if (after.focus != after.root && after.find(after.focus)) {
      out.push_back({K::StateChanged, after.focus, "focused", 1});
      out.push_back({K::Focus, after.focus});
    }
  }
  // Activation is reported on the root, and only when the new tree contains the root.
  if (before.window_active != after.window_active && after.find(after.root)) {
    out.push_back({after.window_active ? K::WindowActivate : K::WindowDeactivate, after.root});
    out.push_back({K::StateChanged, after.root, "active", after.window_active ? 1 : 0});
  }
  return out;
}

bool atspi_listener_matches(const std::string& listened, const std::string& event_class,
                            const std::string& member, const std::string& detail) {
  // The entry is split at ':' into up to three parts, which are compared with class, member and
  // detail after normalising; an empty or absent part matches anything. So "object:state-changed"
  // matches every detail, "Object:StateChanged:focused" matches only focused, and ":" matches
  // every event.
  const std::string parts[3] = {normalised(event_class), normalised(member), normalised(detail)};
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    if (start > listened.size()) break;
    std::size_t end = listened.find(':', start);
    std::string part = normalised(std::string_view(listened).substr(
        start, end == std::string::npos ? std::string::npos : end - start));
    if (!part.empty() && part != parts[i]) return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return true;
}

}  // namespace fenra
