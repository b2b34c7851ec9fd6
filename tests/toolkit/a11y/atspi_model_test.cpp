/*
 * Tests the path from an accessibility tree update to what an AT-SPI client sees. The helpers
 * build a tree whose root is a Window labelled "app", with the given children under it.
 * publish_tree turns an update into a published tree that records each node's parent and index and
 * whether the window is active. atspi_states, atspi_interfaces and atspi_actions read single
 * published nodes. atspi_events compares two published trees and returns the ordered events that
 * lead from the first to the second. The file ends with checks of listener-string matching and of
 * UTF-8 code-point offsets.
 */
#include "a11y/atspi_model.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fenra {
namespace {

using K = AtspiEvent::Kind;

// Only the role and the label are set; every other field keeps its default, so each test adds just
// the fields it checks.
A11yNode make(A11yRole role, std::optional<std::string> label = std::nullopt) {
  A11yNode n;
  n.role = role;
  n.label = std::move(label);
  return n;
}

// The root always gets kA11yRootId and goes first in nodes, followed by the children in the order
// given. Focus stays on the root unless a child id is passed.
A11yTreeUpdate tree(std::vector<std::pair<std::uint64_t, A11yNode>> children,
                    std::uint64_t focus = kA11yRootId) {
  A11yTreeUpdate u;
  A11yNode root = make(A11yRole::Window, "app");
  // The child ids are copied into the root before the loop below moves the children out of the
  // vector; swapping the two loops would leave the root pointing at moved-from data.
  for (const auto& [id, n] : children) root.children.push_back(id);
  u.nodes.emplace_back(kA11yRootId, std::move(root));
  for (auto& c : children) u.nodes.push_back(std::move(c));
  u.focus = focus;
  return u;
}

// Both ends of the selection are the same position, so the field shows a bare caret at `caret` and
// nothing is selected.
A11yNode text_input(std::string text, std::size_t caret) {
  A11yNode n = make(A11yRole::TextInput);
  n.actions = {A11yAction::Focus, A11yAction::SetValue};
  n.value = text;
  n.text_selection = std::pair{A11yTextPosition{9, caret}, A11yTextPosition{9, caret}};
  return n;
}

A11yNode check_box(bool on) {
  A11yNode n = make(A11yRole::CheckBox, "Wi-Fi");
  n.actions = {A11yAction::Click, A11yAction::Focus};
  n.toggled = on;
  return n;
}

// Each tree is published with its own active flag. Both flags default to false, so activation
// events appear only in tests that ask for them.
std::vector<AtspiEvent> events(const A11yTreeUpdate& a, const A11yTreeUpdate& b,
                               bool active_a = false, bool active_b = false) {
  auto e = atspi_events(publish_tree(a, active_a), publish_tree(b, active_b));
  return e;
}

// Checks membership only, for tests that must not depend on the other events in the list or their
// order.
bool has(const std::vector<AtspiEvent>& list, const AtspiEvent& e) {
  return std::find(list.begin(), list.end(), e) != list.end();
}

// Each case publishes its node as child 5. The node is focused by making 5 the tree's focus, and
// both state words are compared at once.
TEST(AtspiModel, StatesFollowRoleToggleFocusAndSensitivity) {
  struct Case {
    const char* name;
    A11yNode node;
    bool focused;
    std::array<std::uint32_t, 2> states;
  };
  A11yNode disabled = check_box(false);
  disabled.disabled = true;
  A11yNode pressed = make(A11yRole::Button);
  pressed.toggled = true;
  A11yNode hidden_row = make(A11yRole::ListItem);
  hidden_row.offscreen = true;
  std::vector<Case> cases{
      // enabled, sensitive, visible, selectable; not showing
      {"row scrolled out of view", hidden_row, false, {1094713600, 0}},
      // enabled, sensitive, visible, showing, focusable, checkable, checked
      {"checked check box", check_box(true), false, {1124075792, 512}},
      {"unchecked check box", check_box(false), false, {1124075776, 512}},
      {"disabled check box", disabled, false, {1107298304, 512}},
      {"focused entry", text_input("ab", 2), true, {1191188864, 64}},
      {"pressed button", pressed, false, {1125122304, 0}},
      {"label", make(A11yRole::Label, "x"), false, {1124073728, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = publish_tree(tree({{5, c.node}}, c.focused ? 5 : kA11yRootId), false);
    EXPECT_EQ(atspi_states(t, 5), c.states);
  }
  // An empty tree is published active, so only the root's state is checked.
  auto t = publish_tree(tree({}), true);
  EXPECT_TRUE(atspi_states(t, kA11yRootId)[0] & 2u);  // the active window
}

// A value-bearing role gets Value. Action appears only when the node has actions other than
// SetValue, so a progress indicator without actions has no Action. A text input that only accepts
// SetValue gets EditableText, and disabling it leaves plain Text.
TEST(AtspiModel, InterfacesFollowTheNodeKind) {
  A11yNode slider = make(A11yRole::Slider);
  slider.actions = {A11yAction::Focus, A11yAction::SetValue};
  A11yNode progress = make(A11yRole::ProgressIndicator);
  A11yNode entry_only_set = make(A11yRole::TextInput);
  entry_only_set.actions = {A11yAction::SetValue};
  EXPECT_EQ(atspi_interfaces(slider),
            kAtspiAccessible | kAtspiComponent | kAtspiAction | kAtspiValue);
  EXPECT_EQ(atspi_interfaces(progress), kAtspiAccessible | kAtspiComponent | kAtspiValue);
  EXPECT_EQ(atspi_interfaces(entry_only_set),
            kAtspiAccessible | kAtspiComponent | kAtspiText | kAtspiEditableText);
  A11yNode read_only_entry = entry_only_set;
  read_only_entry.disabled = true;
  EXPECT_EQ(atspi_interfaces(read_only_entry), kAtspiAccessible | kAtspiComponent | kAtspiText);
  EXPECT_EQ(atspi_interfaces(make(A11yRole::Image)), kAtspiAccessible | kAtspiComponent);
  // The names come out in the order of the bits, with Accessible before Text.
  EXPECT_EQ(atspi_interface_names(kAtspiAccessible | kAtspiText),
            (std::vector<std::string>{"org.a11y.atspi.Accessible", "org.a11y.atspi.Text"}));
}

// index_in_parent counts from 0 in the root's children order, so node 6 (the second child) is at
// 1. The root reports parent 0.
TEST(AtspiModel, PublishedTreeKnowsParentsAndIndexes) {
  auto t = publish_tree(tree({{5, make(A11yRole::Label)}, {6, make(A11yRole::Image)}}), false);
  EXPECT_EQ(t.find(6)->parent, kA11yRootId);
  EXPECT_EQ(t.find(6)->index_in_parent, 1);
  EXPECT_EQ(t.find(kA11yRootId)->parent, 0u);
}

// The event fields after the id are used positionally: a detail name, two integers (offset and
// length for text, index for children), a child id, a text and a number. "typed at the end" traces
// as "wi"→"wif": one code point "f" inserted at offset 2, then the caret moves from 2 to 3.
// "replaced in the middle" keeps the prefix "a" and the suffix "b", so "é" is deleted at offset 1
// (length 1 code point, though it is two bytes) and "xy" is inserted at offset 1 (length 2). The
// caret stays at 3, so no caret event is raised.
TEST(AtspiModel, EventsLeadFromOneTreeToTheNext) {
  A11yNode slider = make(A11yRole::Slider, "Volume");
  slider.numeric_value = 0.25;
  slider.actions = {A11yAction::Focus};
  A11yNode louder = slider;
  louder.numeric_value = 0.5;
  A11yNode shown_row = make(A11yRole::ListItem);
  A11yNode hidden_row = shown_row;
  hidden_row.offscreen = true;
  struct Case {
    const char* name;
    A11yTreeUpdate before, after;
    std::vector<AtspiEvent> expected;
  };
  std::vector<Case> cases{
      {"checked",
       tree({{5, check_box(false)}}),
       tree({{5, check_box(true)}}),
       {{K::StateChanged, 5, "checked", 1}}},
      {"row scrolled into view",
       tree({{5, hidden_row}}),
       tree({{5, shown_row}}),
       {{K::StateChanged, 5, "showing", 1}}},
      {"renamed",
       tree({{5, make(A11yRole::Label, "a")}}),
       tree({{5, make(A11yRole::Label, "b")}}),
       {{K::NameChanged, 5, {}, 0, 0, 0, "b"}}},
      {"value",
       tree({{5, slider}}),
       tree({{5, louder}}),
       {{K::ValueChanged, 5, "accessible-value", 0, 0, 0, {}, 0.5}}},
      {"typed at the end",
       tree({{5, text_input("wi", 2)}}),
       tree({{5, text_input("wif", 3)}}),
       {{K::TextInserted, 5, "insert", 2, 1, 0, "f"}, {K::CaretMoved, 5, {}, 3}}},
      {"replaced in the middle",
       tree({{5, text_input("aéb", 3)}}),
       tree({{5, text_input("axyb", 3)}}),
       {{K::TextDeleted, 5, "delete", 1, 1, 0, "é"},
        {K::TextInserted, 5, "insert", 1, 2, 0, "xy"}}},
      {"child added",
       tree({{5, make(A11yRole::Label)}}),
       tree({{5, make(A11yRole::Label)}, {6, make(A11yRole::Image)}}),
       {{K::ChildAdded, kA11yRootId, {}, 1, 0, 6}}},
      {"child removed",
       tree({{5, make(A11yRole::Label)}, {6, make(A11yRole::Image)}}),
       tree({{6, make(A11yRole::Image)}}),
       {{K::ChildRemoved, kA11yRootId, {}, 0, 0, 5}}},
      {"another kind of object under the same id",
       tree({{5, make(A11yRole::Label)}}),
       tree({{5, check_box(false)}}),
       {{K::ChildRemoved, kA11yRootId, {}, 0, 0, 5}, {K::ChildAdded, kA11yRootId, {}, 0, 0, 5}}},
      {"focus moves",
       tree({{5, check_box(false)}, {6, check_box(false)}}, 5),
       tree({{5, check_box(false)}, {6, check_box(false)}}, 6),
       {{K::StateChanged, 5, "focused", 0}, {K::StateChanged, 6, "focused", 1}, {K::Focus, 6}}},
      {"nothing changed", tree({{5, check_box(true)}}), tree({{5, check_box(true)}}), {}},
  };
  // The whole list is compared, so an extra event or a change of order fails the case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(events(c.before, c.after), c.expected);
  }
}

// One page scrolls and the next does not: the window loses its scroll actions, yet stays the
// object a client holds, and tells of the page's widgets that went and came.
TEST(AtspiModel, TheWindowStaysOneObjectWhetherItsPageScrollsOrNot) {
  // Only the scrolling page's window carries scroll actions, and the other page's window has none.
  A11yTreeUpdate scrolling = tree({{5, make(A11yRole::ListItem, "Wi-Fi")}});
  scrolling.nodes.front().second.actions = {A11yAction::ScrollUp, A11yAction::ScrollDown};
  const A11yTreeUpdate still = tree({{6, make(A11yRole::Label, "Storage")}});
  // The window is the first node, because tree() always puts the root first.
  auto window = [](const A11yTreeUpdate& u) -> const A11yNode& { return u.nodes.front().second; };
  // The interface set must not change with the scroll actions, so a client holding the window
  // never sees it become a different kind of object. Action is present even when atspi_actions is
  // empty.
  EXPECT_EQ(atspi_interfaces(window(scrolling)), atspi_interfaces(window(still)));
  EXPECT_EQ(atspi_interfaces(window(still)), kAtspiAccessible | kAtspiComponent | kAtspiAction);
  EXPECT_TRUE(atspi_actions(window(still)).empty());
  EXPECT_EQ(events(scrolling, still),
            (std::vector<AtspiEvent>{{K::ChildRemoved, kA11yRootId, {}, 0, 0, 5},
                                     {K::ChildAdded, kA11yRootId, {}, 0, 0, 6}}));
  EXPECT_EQ(events(still, scrolling),
            (std::vector<AtspiEvent>{{K::ChildRemoved, kA11yRootId, {}, 0, 0, 6},
                                     {K::ChildAdded, kA11yRootId, {}, 0, 0, 5}}));
}

// Going from inactive to active must raise both the window-activate event and the "active" state
// change.
TEST(AtspiModel, WindowActivationIsAnnounced) {
  auto e = events(tree({}), tree({}), false, true);
  EXPECT_TRUE(has(e, {K::WindowActivate, kA11yRootId}));
  EXPECT_TRUE(has(e, {K::StateChanged, kA11yRootId, "active", 1}));
}

TEST(AtspiModel, PasswordFieldsRaiseNoTextEvents) {
  // The tree publishes a password field's text as empty whatever was typed.
  A11yNode before = text_input("", 0), after = text_input("", 0);
  before.label = after.label = "password";
  EXPECT_TRUE(events(tree({{5, before}}), tree({{5, after}})).empty());
}

// Matching ignores case and accepts either CamelCase or hyphenated words. A listener that stops
// early, or ends in an empty part, matches anything below it. A different detail, member or class
// does not match, so "focus:" rejects this Object event.
TEST(AtspiModel, ListenerEntriesMatchEventsLoosely) {
  struct Case {
    const char* listened;
    bool matches;
  };
  for (const auto& c : std::vector<Case>{{"Object:StateChanged:Focused", true},
                                         {"object:state-changed:focused", true},
                                         {"object:state-changed", true},
                                         {"Object:", true},
                                         {"object:state-changed:checked", false},
                                         {"Object:TextChanged:", false},
                                         {"focus:", false},
                                         {"window:", false}}) {
    SCOPED_TRACE(c.listened);
    EXPECT_EQ(atspi_listener_matches(c.listened, "Object", "StateChanged", "focused"), c.matches);
  }
  // For Focus-class events with an empty detail, "focus:" and "Focus::" both match.
  EXPECT_TRUE(atspi_listener_matches("focus:", "Focus", "Focus", ""));
  EXPECT_TRUE(atspi_listener_matches("Focus::", "Focus", "Focus", ""));
}

// "aé中" is 1+2+3 = 6 bytes but 3 code points. Code point 2 starts at byte 3, and an offset past
// the end (9) clamps to the byte length 6.
TEST(AtspiModel, TextOffsetsCountCodePoints) {
  EXPECT_EQ(utf8_length("aé中"), 3u);
  EXPECT_EQ(utf8_offset("aé中", 2), 3u);
  EXPECT_EQ(utf8_offset("aé中", 9), 6u);
}

}  // namespace
}  // namespace fenra
