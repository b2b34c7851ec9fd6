// The combo box's closed control and its drop-down list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenra/combo_state.h"
#include "fenra/theme.h"
#include "software_render/software_canvas.h"
#include "support/ink_record.h"
#include "support/temp_env.h"
#include "toolkit/draw/scene_trees.h"

namespace fenra {
namespace {

// Fixture with the built-in theme and four items, one Greek with a final sigma, under the id
// "combo".
class Combo : public ::testing::Test {
 protected:
  void SetUp() override {
    scenes::use_builtin_theme();
    state.items = {"Alpha", "beta", "GAMMA", "Σίσυφος"};
    state.id = "combo";
  }
  void TearDown() override { reset_active_theme_for_tests(); }

  // The list rows of an open combo's drop-down.
  std::vector<std::string> rows() {
    // With the combo closed there is no popup, so no rows are returned.
    auto popup = combo_popup_list(state);
    if (!popup) return {};
    const auto& stack = *popup->as<Element::Stack>();
    // The anchored box is taken from the last slot, so it is found whether or not another slot
    // sits before it; below it come Container, Layer, Scroll and the Column of rows.
    const Element* e = &*stack.children.back().child;
    e = &*e->as<Element::Anchored>()->child;
    e = &*e->as<Element::Container>()->child;
    e = &*e->as<Element::Layer>()->child;
    e = &*e->as<Element::Scroll>()->child;
    std::vector<std::string> out;
    for (const auto& c : e->as<Element::Column>()->children) {
      if (auto li = c.as<Element::ListItem>()) out.push_back(li->title);
      // Plain text rows get a "text:" prefix so the no-match message can be told from an item
      // title.
      if (auto t = c.as<Element::Text>()) out.push_back("text:" + t->text);
    }
    return out;
  }

  ComboState state;
};

TEST_F(Combo, ClosedComboHasNoListAndAnOpenOneListsEverything) {
  EXPECT_FALSE(combo_popup_list(state).has_value());
  state.open = true;
  EXPECT_EQ(rows(), (std::vector<std::string>{"Alpha", "beta", "GAMMA", "Σίσυφος"}));
}

TEST_F(Combo, QueryMatchesWithoutRegardToCase) {
  state.open = true;
  state.query = "GA";
  EXPECT_EQ(rows(), (std::vector<std::string>{"GAMMA"}));
  // An upper-case query with an accented capital still matches, because both sides are compared in
  // lower case.
  state.query = "ΣΊΣΥΦΟΣ";  // final sigma lower-cases to ς
  EXPECT_EQ(rows(), (std::vector<std::string>{"Σίσυφος"}));
  state.query = "zzz";
  // When no item matches, a single text row replaces the items.
  EXPECT_EQ(rows(), (std::vector<std::string>{"text:No matches"}));
}

TEST_F(Combo, ChipsShowTheFirstSelectionsAndCountTheRest) {
  state.chips = true;
  state.max_chips = 2;
  // With max_chips 2, the first two selections are 0 and 9: 0 gets a chip, 9 names no item and
  // gets none, and 2 falls past the limit and is counted in "+1".
  state.selected = {0, 9, 2};
  auto box = combo_box(state);
  const auto& col = *box.as<Element::Column>();
  const auto& chips = *col.children[0].as<Element::Row>();
  // Index 9 is outside the list: no chip, but it still counts.
  ASSERT_EQ(chips.children.size(), 2u);
  EXPECT_EQ(chips.children[1].as<Element::Text>()->text, "+1");
}

TEST_F(Combo, InvalidFirstSelectionShowsThePlaceholder) {
  // Index 7 is past the four items, so the field shows the placeholder in the secondary text
  // colour instead of a selection.
  state.selected = {7};
  state.placeholder = "Pick one";
  auto box = combo_box(state);
  // Path to the shown text: Column, then GestureArea (which carries the combo's id), then
  // Container, Row and Text.
  const auto& field = *box.as<Element::Column>()->children[0].as<Element::GestureArea>();
  const auto& row = *field.child->as<Element::Container>()->child->as<Element::Row>();
  const auto* text = row.children[0].as<Element::Text>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, "Pick one");
  EXPECT_EQ(text->color, active_palette().text_secondary);
  EXPECT_EQ(*field.id, "combo");
}

TEST_F(Combo, ErrorColoursTheFieldAndReplacesTheHelp) {
  // An error gives the field a danger-coloured border, and the column then holds only the field
  // and the error; the help text is dropped.
  state.error = "Required";
  state.help = "Choose a value";
  auto box = combo_box(state);
  const auto& col = *box.as<Element::Column>();
  const auto& field = *col.children[0].as<Element::GestureArea>()->child->as<Element::Container>();
  EXPECT_EQ(field.border->color, active_palette().danger);
  ASSERT_EQ(col.children.size(), 2u);
  EXPECT_EQ(col.children[1].as<Element::Text>()->text, "Required");
}

// An entry is read to choose it: in a list narrower than an entry, the entry wraps at its blanks,
// as the chosen one does in the field, and is never shortened. (The list's box is the entry's
// lines, the rows' insets and the list's and box's padding: 2 x (16 + 4 + 8), and a pixel.)
TEST_F(Combo, AnEntryTooWideForTheOpenListWrapsWhole) {
  const std::string entry = "Landscape upside down";
  SoftwareCanvas canvas(412, 800);
  state.items = {"Portrait", entry};
  state.selected = {0};
  state.open = true;
  // The entry's lines are as wide as its widest word.
  state.popup_width = canvas.measure_text("Landscape", canvas.responsive_font_size(16)) + 57;
  state.popup_height = 400;
  Element::Stack page;
  // The closed box and its popup are stacked, both stretched over the page, as they would be drawn
  // together.
  for (auto e : {combo_box(state), *combo_popup_list(state)}) {
    Element::StackSlot slot;
    slot.child = std::move(e);
    slot.halign = slot.valign = SlotAlign::Stretch;
    page.children.push_back(std::move(slot));
  }
  const Element tree(std::move(page));
  // Each recorded text names its owner in the placed list, so the entry's lines are the runs drawn
  // by the list item whose title is the entry.
  const auto rec = talvio::test::draw_recorded(tree, 412, 800);
  std::vector<std::string> lines;
  for (const auto& t : rec.texts) {
    const auto* item = rec.placed[t.owner].element->as<Element::ListItem>();
    if (item && item->title == entry) lines.push_back(t.text);
  }
  EXPECT_GE(lines.size(), 2u) << testing::PrintToString(lines);
  std::string joined;
  // Rejoining with single blanks gives back the entry exactly, because the entry has one blank
  // between each pair of words.
  for (const auto& l : lines) joined += (joined.empty() ? "" : " ") + l;
  EXPECT_EQ(joined, entry) << "the entry is not drawn whole on its lines";
}

TEST_F(Combo, ListWithoutDismissHoldsOnlyTheAnchoredBoxSizedAtLeastZero) {
  state.open = true;
  // A negative popup width comes out as 0 on the layer, while the height passes through unchanged.
  state.popup_width = -5;
  state.popup_height = 120;
  auto popup = combo_popup_list(state);
  const auto& stack = *popup->as<Element::Stack>();
  ASSERT_EQ(stack.children.size(), 1u);
  const auto& anchored = *stack.children[0].child->as<Element::Anchored>();
  EXPECT_EQ(anchored.anchor, "combo");
  const auto& layer = *anchored.child->as<Element::Container>()->child->as<Element::Layer>();
  EXPECT_EQ(layer.width, std::optional<float>(0));
  EXPECT_EQ(layer.height, std::optional<float>(120));
  // Setting a dismiss message adds a second slot to the stack.
  state.dismiss_message = Message::of(1);
  EXPECT_EQ(combo_popup_list(state)->as<Element::Stack>()->children.size(), 2u);
}

}  // namespace
}  // namespace fenra

namespace fenra {
namespace {

// The closed control's widgets in drawing order, for the kinds it is built from.
void collect(const Element& e, std::vector<const Element*>& out) {
  // Pre-order walk: each node goes in before its children, and it descends only through Column,
  // Row, Container, GestureArea and Expanded, so a button under any other kind is not collected.
  out.push_back(&e);
  if (auto c = e.as<Element::Column>())
    for (const auto& ch : c->children) collect(ch, out);
  if (auto r = e.as<Element::Row>())
    for (const auto& ch : r->children) collect(ch, out);
  if (auto c = e.as<Element::Container>()) collect(*c->child, out);
  if (auto g = e.as<Element::GestureArea>()) collect(*g->child, out);
  if (auto x = e.as<Element::Expanded>()) collect(*x->child, out);
}

// Copies, so that they outlive the view they were found in.
std::vector<Element::Button> buttons_of(const Element& root) {
  std::vector<const Element*> all;
  collect(root, all);
  std::vector<Element::Button> out;
  for (const auto* e : all)
    if (auto b = e->as<Element::Button>()) out.push_back(*b);
  return out;
}

// With the default theme, whose icons give the arrow and the chips' remove buttons.
class ComboWithIcons : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_active_theme_for_tests();
    // The variable only has to be set while load_theme reads the themes directory.
    talvio::test::ScopedEnv dir("FENRA_THEMES_DIR", std::string(TALVIO_SOURCE_DIR) + "/themes");
    auto theme = load_theme("default");
    ASSERT_TRUE(theme.ok());
    set_active_theme(std::move(theme.value()));
    state.items = {"Alpha", "beta", "GAMMA"};
    state.id = "combo";
    // The arrow test checks that this string message comes back from the arrow button.
    state.toggle_message = Message::of(std::string("toggle"));
  }
  void TearDown() override { reset_active_theme_for_tests(); }
  ComboState state;
};

TEST_F(ComboWithIcons, SearchableComboForwardsTypedTextAsItsSearchMessage) {
  state.searchable = true;
  state.query = "al";
  // The field's change callback must pass the typed text through this function, so "alp" comes
  // back as "search:alp".
  state.on_search = std::make_shared<const std::function<Message(std::string)>>(
      [](std::string t) { return Message::of("search:" + t); });
  const Element box = combo_box(state);
  std::vector<const Element*> all;
  collect(box, all);
  const Element::TextField* field = nullptr;
  for (const auto* e : all)
    if (auto f = e->as<Element::TextField>()) field = f;
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text, "al");
  ASSERT_TRUE(field->on_change);
  const Message m = (*field->on_change)("alp");
  ASSERT_NE(m.get<std::string>(), nullptr);
  EXPECT_EQ(*m.get<std::string>(), "search:alp");
}

TEST_F(ComboWithIcons, ArrowTogglesAndPointsTheWayTheListWillGo) {
  // Rebuilds the box open or closed; the arrow is the only button, and a default Button is
  // returned if none is found so the remaining checks still run.
  auto arrow_of = [&](bool open) {
    state.open = open;
    const auto buttons = buttons_of(combo_box(state));
    EXPECT_EQ(buttons.size(), 1u);
    return buttons.empty() ? Element::Button{} : buttons.back();
  };
  const auto closed = arrow_of(false), open = arrow_of(true);
  for (const auto& b : {closed, open}) {
    ASSERT_NE(b.message.get<std::string>(), nullptr);
    EXPECT_EQ(*b.message.get<std::string>(), "toggle");
    ASSERT_TRUE(std::holds_alternative<Element::IconContent>(b.content));
  }
  const auto& down = std::get<Element::IconContent>(closed.content).icon.pixels;
  const auto& up = std::get<Element::IconContent>(open.content).icon.pixels;
  ASSERT_TRUE(down && up);
  // Compares the icon pixel data itself, so the open and closed arrows must be different pictures.
  EXPECT_NE(*down, *up) << "the same icon whether the list is open or closed";
}

TEST_F(ComboWithIcons, EachChipRemovesItsOwnChoice) {
  state.chips = true;
  state.max_chips = 3;
  // Remove messages carry item indices in selection order, 2 and then 0, not in list order.
  state.selected = {2, 0};
  state.on_remove = std::make_shared<const std::function<Message(std::uint64_t)>>(
      [](std::uint64_t i) { return Message::of(i); });
  const auto buttons = buttons_of(combo_box(state));
  // Two chips' remove buttons, then the arrow.
  ASSERT_EQ(buttons.size(), 3u);
  ASSERT_NE(buttons[0].message.get<std::uint64_t>(), nullptr);
  EXPECT_EQ(*buttons[0].message.get<std::uint64_t>(), 2u);
  EXPECT_EQ(*buttons[1].message.get<std::uint64_t>(), 0u);
  // Without on_remove the chips get no remove buttons, leaving only the arrow.
  state.on_remove.reset();
  EXPECT_EQ(buttons_of(combo_box(state)).size(), 1u);
}

}  // namespace
}  // namespace fenra
