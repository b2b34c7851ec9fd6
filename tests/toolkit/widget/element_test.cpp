/*
 * Checks the Element variant and tree copying, and how interaction_for turns each element kind
 * into an Interaction. The cases cover tap outcomes, a button's extra messages and repeat, a text
 * field's secrecy and multi-line mode, slider and level-bar axes, and the change callback's copy
 * of the text. ListItem setters are checked at the end.
 */
#include "fenra/element.h"

#include <gtest/gtest.h>

namespace fenra {
namespace {

struct Tap {
  int n = 0;
};

// Gives -1 when the message carries no Tap, which the cases use to mean no outcome.
int tap_of(const Message& m) {
  const auto* t = m.get<Tap>();
  return t ? t->n : -1;
}

// kind_number is the variant index; Pager, at 27, is the last of the 28 kinds.
TEST(ElementKinds, VariantIndexIsTheKindNumber) {
  EXPECT_EQ(Element(Element::Button{}).kind_number(), 0u);
  EXPECT_EQ(Element(Element::Text{}).kind_number(), 7u);
  EXPECT_EQ(Element(Element::ListItem{}).kind_number(), 20u);
  EXPECT_EQ(Element(Element::Pager{}).kind_number(), 27u);
  EXPECT_EQ(std::variant_size_v<Element::Kind>, 28u);
}

TEST(ElementTree, CopyingATreeCopiesItsChildren) {
  Element::Container box;
  box.child = Element(Element::Text{.text = "a"});
  Element tree = Element::Column{.children = {Element(box), Element(Element::Spacer{})}};
  // Changing the nested text in the copy must leave the original's "a", so children are copied
  // rather than shared.
  Element copy = tree;
  std::get<Element::Text>(
      std::get<Element::Container>(copy.as<Element::Column>()->children[0].kind).child->kind)
      .text = "b";
  const auto& original =
      *std::get<Element::Container>(tree.as<Element::Column>()->children[0].kind).child;
  EXPECT_EQ(original.as<Element::Text>()->text, "a");
}

struct OutcomeCase {
  const char* name;
  Element element;
  int expected;  // -1: absent
};

TEST(Interactions, TapOutcomePerKind) {
  const Message m = Message::of(Tap{7});
  // Each kind with a tap message yields it; a text field's submit message is not a tap outcome,
  // and the other kinds yield none.
  const std::vector<OutcomeCase> cases = {
      {"button with message", Element::Button{.message = m}, 7},
      {"button without message", Element::Button{}, -1},
      {"gesture area", Element::GestureArea{.message = m}, 7},
      {"switch", Element::Switch{.message = m}, 7},
      {"checkbox", Element::Checkbox{.message = m}, 7},
      {"radio", Element::RadioButton{.message = m}, 7},
      {"list item", Element::ListItem{.message = m}, 7},
      {"window control", Element::WindowControl{.message = m}, 7},
      {"text field", Element::TextField{.submit_message = m}, -1},
      {"slider", Element::Slider{}, -1},
      {"text", Element::Text{}, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tap_of(outcome_message(interaction_for(c.element))), c.expected) << c.name;
  }
}

TEST(Interactions, ButtonCarriesThreeMessagesAndRepeat) {
  Element::Button b{.message = Message::of(Tap{1}),
                    .second_message = Message::of(Tap{2}),
                    .third_message = Message::of(Tap{3})};
  b.repeat = true;
  auto i = interaction_for(b);
  const auto& p = std::get<Interaction::Press>(i.kind);
  EXPECT_EQ(tap_of(p.second_message), 2);
  EXPECT_EQ(tap_of(p.third_message), 3);
  // A message left unset stays absent rather than being filled with an empty one.
  EXPECT_FALSE(p.fourth_message.has_value());
  EXPECT_TRUE(p.repeat);
}

struct FieldCase {
  bool password, multiline, revealed, has_reveal;
  bool secret, multiline_mode;
};

TEST(Interactions, TextFieldSecrecyAndMultilineMode) {
  // A field is secret when it is a password or has a reveal message; multi-line mode needs
  // multiline set and the text visible, so a password or a hidden toggle turns it off.
  const std::vector<FieldCase> cases = {
      {false, true, false, false, false, true},  // plain multi-line
      {true, true, false, false, true, false},   // password masks, no multi-line
      {false, true, true, true, true, true},     // revealed toggle: secret, shown, multi-line
      {false, true, false, true, true, false},   // hidden toggle
      {false, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    Element::TextField f;
    f.password = c.password;
    f.multiline = c.multiline;
    f.revealed = c.revealed;
    if (c.has_reveal) f.reveal_message = Message::of(Tap{0});
    const auto i = interaction_for(f);
    const auto& e = std::get<Interaction::TextEdit>(i.kind);
    EXPECT_EQ(e.secret, c.secret);
    EXPECT_EQ(e.multiline, c.multiline_mode);
  }
}

TEST(Interactions, SliderAndLevelBarThumbAndAxis) {
  auto s = std::get<Interaction::Slider>(interaction_for(Element::Slider{.value = 0.3f}).kind);
  // A horizontal slider at 0.3 gives thumb 24; a level bar is vertical with thumb 0 and keeps its
  // value.
  EXPECT_FLOAT_EQ(s.thumb, 24.0f);
  EXPECT_FALSE(s.vertical);
  auto l = std::get<Interaction::Slider>(interaction_for(Element::LevelBar{.value = 0.6f}).kind);
  EXPECT_FLOAT_EQ(l.thumb, 0.0f);
  EXPECT_TRUE(l.vertical);
  EXPECT_FLOAT_EQ(l.value, 0.6f);
}

TEST(Interactions, TextChangedMessageGetsItsOwnCopy) {
  std::string seen;
  Element::TextField f;
  // The callback appends to its own string, reaching 4 characters, while the caller's text stays
  // "abc".
  f.on_change = make_text_callback([&](std::string s) {
    seen = s;
    s += "!";
    return Message::of(Tap{static_cast<int>(s.size())});
  });
  const auto i = interaction_for(f);
  const std::string text = "abc";
  EXPECT_EQ(tap_of(text_changed_message(i, text)), 4);
  EXPECT_EQ(seen, "abc");
  EXPECT_EQ(text, "abc");
  // No message comes back from a kind without text editing, or from a field with no on_change.
  EXPECT_FALSE(text_changed_message(interaction_for(Element::Button{}), text).has_value());
  EXPECT_FALSE(text_changed_message(interaction_for(Element::TextField{}), text).has_value());
}

TEST(ListItemSetters, ReplaceSubtitleAndDetail) {
  // Each setter returns the item with one field replaced, and the other fields stay as they were.
  auto item = with_detail(
      with_subtitle(Element::ListItem{.title = "Wi-Fi", .subtitle = "old"}, "new"), "On");
  EXPECT_EQ(item.subtitle, "new");
  EXPECT_EQ(item.detail, "On");
}

}  // namespace
}  // namespace fenra
