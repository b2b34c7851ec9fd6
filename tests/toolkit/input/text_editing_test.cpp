/*
 * Tests field text editing through insert_text, focus changes and selection queries on the main
 * surface of an input fixture. Text, carets and anchors are stored per region id in the surface's
 * text_edit state, as byte offsets in UTF-8 text, with kEndOfText marking the end. An edit that
 * changes a field queues one "changed:" message with the whole new text, when the field has a
 * change callback. kTextFieldLimit caps a field's bytes, and only whole characters are taken from
 * input that does not fit.
 */
#include <gtest/gtest.h>

#include "input/text_editing/cursor.h"
#include "input/text_editing/field_limit.h"
#include "input/text_editing/insert_delete.h"
#include "input/text_editing/selection.h"
#include "input_fixture.h"

namespace fenra {
namespace {

using namespace testing_input;

struct EditCase {
  const char* name;
  std::string text;
  bool caret_to_end;
  // Carets and anchors are byte offsets; a case that leaves them unset checks the defaults used
  // when no entry is stored.
  std::optional<std::uint64_t> caret, anchor;  // absent: no stored entry
  std::string typed;
  std::string expected_text;
  std::uint64_t expected_caret;  // as read back
  std::vector<std::string> messages;
};

TEST(TextEditing, InsertingReplacesTheSelectionAndAnnouncesTheWholeText) {
  std::vector<EditCase> cases{
      {"empty field, no caret entry", "", false, {}, {}, "x", "x", 1, {"changed:x"}},
      {"selection replaced", "hello", false, 4, 1, "a", "hao", 2, {"changed:hao"}},
      {"multi-byte text",
       "a\xC3\xA9",
       false,
       kEndOfText,
       {},
       "b",
       "a\xC3\xA9"
       "b",
       4,
       {"changed:a\xC3\xA9"
        "b"}},
      {"caret-to-end appends after removing a partial selection",
       "hello",
       true,
       3,
       1,
       "X",
       "hloX",
       4,
       {"changed:hloX"}},
      {"stale caret inside a character",
       "a\xC3\xA9z",
       false,
       2,
       {},
       "-",
       "a-\xC3\xA9z",
       2,
       {"changed:a-\xC3\xA9z"}},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.app.surfaces.main.hit_regions = {region(5, {0, 0, 300, 48}, field(c.text, c.caret_to_end))};
    auto& st = f.app.surfaces.main.text_edit;
    st.focused = 5;
    if (c.caret) st.carets[5] = *c.caret;
    if (c.anchor) st.anchors[5] = *c.anchor;
    insert_text(f.app.surfaces.main, c.typed, f.app.pending);
    EXPECT_EQ(st.edited_text[5], c.expected_text) << c.name;
    EXPECT_EQ(caret_of(st, 5, c.expected_text), c.expected_caret) << c.name;
    // After inserting, the anchor collapses onto the caret, so nothing stays selected.
    EXPECT_EQ(anchor_of(st, 5, c.expected_text), c.expected_caret) << c.name;
    if (c.caret_to_end) {
      EXPECT_EQ(st.carets[5], kEndOfText) << c.name;
    }
    EXPECT_EQ(f.drain(), c.messages) << c.name;
    EXPECT_TRUE(f.app.surfaces.main.needs_redraw && f.app.surfaces.main.full_damage) << c.name;
  }
}

TEST(TextEditing, AFieldHoldsAtMostItsLimitAndTakesWholeCharactersOfWhatFits) {
  const std::string e = "\u00e9";  // two bytes
  struct Case {
    const char* name;
    std::string text;
    std::uint64_t caret, anchor;
    std::string typed;
    std::string expected;  // the message too; none when nothing changed
    bool changed;
  };
  const std::size_t n = kTextFieldLimit;
  // With limit n: n-2 bytes plus the two-byte é reach exactly n. With n-1 bytes the é would make
  // n+1 and is refused whole, with no message. Only the "a" of "ab" fits, placed before the text
  // at caret 0.
  const std::vector<Case> cases{
      {"fills the last two bytes", std::string(n - 2, 'x'), n - 2, n - 2, e,
       std::string(n - 2, 'x') + e, true},
      {"no room for a whole character", std::string(n - 1, 'x'), n - 1, n - 1, e,
       std::string(n - 1, 'x'), false},
      {"what fits of a paste", std::string(n - 1, 'x'), 0, 0, "ab", "a" + std::string(n - 1, 'x'),
       true},
      {"a megabyte into an empty field", "", 0, 0, std::string(1u << 20, 'y'), std::string(n, 'y'),
       true},
      {"a selection typed over makes room", std::string(n, 'x'), n, n - 2, e + e,
       std::string(n - 2, 'x') + e, true},
      {"a selection typed over with no room is still removed", std::string(n, 'x'), n, n - 1, e,
       std::string(n - 1, 'x'), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.app.surfaces.main.hit_regions = {region(5, {0, 0, 300, 48}, field(c.text))};
    auto& st = f.app.surfaces.main.text_edit;
    st.focused = 5;
    st.carets[5] = c.caret;
    st.anchors[5] = c.anchor;
    insert_text(f.app.surfaces.main, c.typed, f.app.pending);
    EXPECT_EQ(current_text(f.app.surfaces.main, 5), c.expected);
    const auto messages = f.drain();
    if (c.changed) {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0], "changed:" + c.expected);
    } else {
      EXPECT_TRUE(messages.empty());
    }
  }
}

TEST(TextEditing, FocusingACaretToEndFieldSelectsAllSoTypingReplacesIt) {
  Fixture f;
  f.app.surfaces.main.hit_regions = {region(2, {0, 0, 300, 48}, field("old", true))};
  // Focusing a caret-to-end field selects its whole text, so the first typed character replaces
  // "old".
  focus_text_field(f.app.surfaces.main, 2);
  EXPECT_EQ(selected_text(f.app.surfaces.main), "old");
  insert_text(f.app.surfaces.main, "n", f.app.pending);
  EXPECT_EQ(f.drain(), std::vector<std::string>{"changed:n"});
}

TEST(TextEditing, QueriesWithoutFocusOrSelectionAreAbsent) {
  Fixture f;
  f.app.surfaces.main.hit_regions = {region(2, {0, 0, 300, 48}, field("abc")),
                                     region(3, {0, 60, 300, 48}, tap("b"))};
  auto& main = f.app.surfaces.main;
  EXPECT_FALSE(focused_text(main));
  EXPECT_FALSE(selected_text(main));
  // With no field focused, insert_text queues nothing.
  insert_text(main, "x", f.app.pending);
  EXPECT_TRUE(f.app.pending.empty());

  auto& st = f.app.surfaces.main.text_edit;
  st.focused = 2;
  st.carets[2] = 1;
  st.anchors[2] = 1;
  // Caret equal to anchor is an empty selection: there is nothing to delete, no edited text is
  // stored, and the caret does not move.
  EXPECT_FALSE(delete_selection(main));
  EXPECT_FALSE(st.edited_text.count(2));
  EXPECT_EQ(st.carets[2], 1u);

  st.carets[2] = kEndOfText;
  st.anchors[2] = 0;
  EXPECT_EQ(selected_text(main), "abc");
  // With the whole text selected, the deletion returns an empty string and queues no message.
  EXPECT_EQ(delete_selection(main), "");
  EXPECT_TRUE(f.app.pending.empty());  // the caller decides whether to announce a deletion

  // Typing while a button has focus records the text under its key and says nothing.
  st.focused = 3;
  insert_text(main, "q", f.app.pending);
  EXPECT_EQ(st.edited_text[3], "q");
  EXPECT_TRUE(f.app.pending.empty());
  // The button has no text field info, even though text is now stored under its key.
  EXPECT_FALSE(text_field_info(main, 3));
}

TEST(TextEditing, FocusMovingAwayDropsTheEditedTextButKeepsTheCaret) {
  Fixture f;
  f.app.surfaces.main.hit_regions = {region(2, {0, 0, 300, 48}, field("abc")),
                                     region(3, {0, 60, 300, 48}, field("xyz"))};
  focus_text_field(f.app.surfaces.main, 2);
  insert_text(f.app.surfaces.main, "!", f.app.pending);
  focus_text_field(f.app.surfaces.main, 3);
  auto& st = f.app.surfaces.main.text_edit;
  EXPECT_FALSE(st.edited_text.count(2));
  // Focus leaving field 2 drops its edited text "abc!" but keeps its caret at 4, after the "!".
  EXPECT_EQ(st.carets[2], 4u);
  // Focusing the field that does not move to the end sets its anchor to kEndOfText.
  EXPECT_EQ(st.anchors[3], kEndOfText);
}

TEST(TextEditing, AFieldWithoutChangeCallbackEditsSilently) {
  Fixture f;
  auto i = field("ab");
  // Clearing on_change leaves the edit itself working but queues no message.
  std::get<Interaction::TextEdit>(i.kind).on_change = nullptr;
  f.app.surfaces.main.hit_regions = {region(2, {0, 0, 300, 48}, i)};
  f.app.surfaces.main.text_edit.focused = 2;
  insert_text(f.app.surfaces.main, "c", f.app.pending);
  EXPECT_EQ(f.app.surfaces.main.text_edit.edited_text[2], "abc");
  EXPECT_TRUE(f.app.pending.empty());
}

}  // namespace
}  // namespace fenra
