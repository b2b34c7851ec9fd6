/*
 * Tests handle_text_key, the keyboard path for a surface. The KeyCase table drives editing, caret
 * movement, selection, submit and clipboard keys on one focused field, while further tests cover
 * Tab order and wrapping, Return and Space on buttons, Escape's layered behaviour, arrow keys over
 * a drawn scrolling list, and caret movement over wrapped lines. Tests that need real layout draw
 * with test::draw_frame before and after each key, because key handling reads the regions and
 * scroll items that the last frame published. Modifiers are set on app.input.keyboard before a
 * key, and results are read back from the field's text, caret and anchor, the queued messages and
 * the clipboard.
 */
#include "input/keyboard/text_keys.h"

#include <gtest/gtest.h>

#include "../../widget/fixed_canvas.h"
#include "input/text_editing/cursor.h"
#include "input/text_editing/selection.h"
#include "draw/interaction_records.h"
#include "key_rig.h"

namespace fenra {
namespace {

using test::FieldSpec;
using test::KeyRig;
using Msgs = std::vector<std::string>;
// Used in the rows for an absent caret, anchor or key text.
constexpr auto kNone = std::nullopt;

// Rows are written positionally, so a new member must go at the end or every row must be
// rewritten.
struct KeyCase {
  const char* name;
  FieldSpec field;
  std::optional<std::uint64_t> caret, anchor;  // none = no entry
  std::uint32_t keysym;
  std::optional<std::string> text;
  bool shift, ctrl;
  std::string clipboard_before;
  // Expected afterwards: the field's text, caret and anchor as read back, the messages and the
  // clipboard.
  std::string want_text;
  // A row whose caret and anchor differ expects a selection; shift end on "hello" from 1, for
  // example, ends with caret 5 and anchor 1.
  std::uint64_t want_caret, want_anchor;
  Msgs want_messages;
  std::string want_clipboard;
};

// One row per behaviour of the text-field keys.
const KeyCase kCases[] = {
    {"backspace removes a two-byte character",
     {"aé"},
     kNone,
     kNone,
     0xFF08,
     kNone,
     false,
     false,
     "",
     "a",
     1,
     1,
     {"change:a"},
     ""},
    {"backspace at the start does nothing",
     {"ab"},
     0,
     0,
     0xFF08,
     kNone,
     false,
     false,
     "",
     "ab",
     0,
     0,
     {},
     ""},
    {"backspace removes the selection",
     {"hello"},
     4,
     1,
     0xFF08,
     kNone,
     false,
     false,
     "",
     "ho",
     1,
     1,
     {"change:ho"},
     ""},
    {"delete at the end does nothing",
     {"ab"},
     kNone,
     kNone,
     0xFFFF,
     kNone,
     false,
     false,
     "",
     "ab",
     2,
     2,
     {},
     ""},
    {"delete removes the next character",
     {"éb"},
     0,
     0,
     0xFFFF,
     kNone,
     false,
     false,
     "",
     "b",
     0,
     0,
     {"change:b"},
     ""},
    {"home goes to the start",
     {"hello"},
     3,
     3,
     0xFF50,
     kNone,
     false,
     false,
     "",
     "hello",
     0,
     0,
     {},
     ""},
    {"end goes to the end",
     {"hello"},
     1,
     1,
     0xFF57,
     kNone,
     false,
     false,
     "",
     "hello",
     5,
     5,
     {},
     ""},
    {"shift end extends the selection",
     {"hello"},
     1,
     1,
     0xFF57,
     kNone,
     true,
     false,
     "",
     "hello",
     5,
     1,
     {},
     ""},
    {"home in a multi-line text stops after the newline",
     {"ab\ncd", true},
     4,
     4,
     0xFF50,
     kNone,
     false,
     false,
     "",
     "ab\ncd",
     3,
     3,
     {},
     ""},
    {"end in a multi-line text stops at the newline",
     {"ab\ncd", true},
     1,
     1,
     0xFF57,
     kNone,
     false,
     false,
     "",
     "ab\ncd",
     2,
     2,
     {},
     ""},
    {"left collapses a selection to its start",
     {"hello"},
     5,
     2,
     0xFF51,
     kNone,
     false,
     false,
     "",
     "hello",
     2,
     2,
     {},
     ""},
    {"shift left moves the caret and keeps the anchor",
     {"hello"},
     5,
     2,
     0xFF51,
     kNone,
     true,
     false,
     "",
     "hello",
     4,
     2,
     {},
     ""},
    {"right collapses a selection to its end",
     {"hello"},
     1,
     3,
     0xFF53,
     kNone,
     false,
     false,
     "",
     "hello",
     3,
     3,
     {},
     ""},
    {"right steps over a whole character",
     {"aéb"},
     1,
     1,
     0xFF53,
     kNone,
     false,
     false,
     "",
     "aéb",
     3,
     3,
     {},
     ""},
    {"right at the end does nothing",
     {"ab"},
     kNone,
     kNone,
     0xFF53,
     kNone,
     false,
     false,
     "",
     "ab",
     2,
     2,
     {},
     ""},
    {"left at the start does nothing",
     {"ab"},
     0,
     0,
     0xFF51,
     kNone,
     false,
     false,
     "",
     "ab",
     0,
     0,
     {},
     ""},
    {"return in a single-line field sends its submit message",
     {"ab", false, false, false, "go"},
     kNone,
     kNone,
     0xFF0D,
     "\r",
     false,
     false,
     "",
     "ab",
     2,
     2,
     {"go"},
     ""},
    {"keypad enter submits too",
     {"ab", false, false, false, "go"},
     kNone,
     kNone,
     0xFF8D,
     "\r",
     false,
     false,
     "",
     "ab",
     2,
     2,
     {"go"},
     ""},
    {"return without a submit message does nothing",
     {"ab"},
     kNone,
     kNone,
     0xFF0D,
     "\r",
     false,
     false,
     "",
     "ab",
     2,
     2,
     {},
     ""},
    {"return in a multi-line field inserts a newline",
     {"ab", true, false, false, "go"},
     kNone,
     kNone,
     0xFF0D,
     "\r",
     false,
     false,
     "",
     "ab\n",
     3,
     3,
     {"change:ab\n"},
     ""},
    {"typing inserts at the caret",
     {"ac"},
     1,
     1,
     'b',
     "b",
     false,
     false,
     "",
     "abc",
     2,
     2,
     {"change:abc"},
     ""},
    {"typing replaces the selection with one message",
     {"hello"},
     4,
     1,
     'a',
     "a",
     false,
     false,
     "",
     "hao",
     2,
     2,
     {"change:hao"},
     ""},
    {"alt and other modifiers do not stop typing",
     {""},
     kNone,
     kNone,
     'q',
     "q",
     false,
     false,
     "",
     "q",
     1,
     1,
     {"change:q"},
     ""},
    {"keypad digits type their text",
     {""},
     kNone,
     kNone,
     0xFFB1,
     "1",
     false,
     false,
     "",
     "1",
     1,
     1,
     {"change:1"},
     ""},
    {"control with another letter does nothing",
     {"ab"},
     kNone,
     kNone,
     'z',
     "\x1a",
     false,
     true,
     "",
     "ab",
     2,
     2,
     {},
     ""},
    {"a text with a control character is dropped whole",
     {"ab"},
     kNone,
     kNone,
     'x',
     "x\x7f",
     false,
     false,
     "",
     "ab",
     2,
     2,
     {},
     ""},
    {"keys without text do nothing",
     {"ab"},
     kNone,
     kNone,
     0xFF55,
     kNone,
     false,
     false,
     "",
     "ab",
     2,
     2,
     {},
     ""},
    {"space types a space in a field",
     {"ab"},
     kNone,
     kNone,
     ' ',
     " ",
     false,
     true,
     "",
     "ab ",
     3,
     3,
     {"change:ab "},
     ""},
    {"ctrl a selects all", {"hello"}, 2, 2, 'a', "\x01", false, true, "", "hello", 5, 0, {}, ""},
    {"ctrl c copies the selection",
     {"hello"},
     4,
     1,
     'c',
     "\x03",
     false,
     true,
     "old",
     "hello",
     4,
     1,
     {},
     "ell"},
    {"ctrl c without a selection keeps the clipboard",
     {"hello"},
     kNone,
     kNone,
     'C',
     kNone,
     true,
     true,
     "old",
     "hello",
     5,
     5,
     {},
     "old"},
    {"ctrl v pastes the clipboard",
     {"ab"},
     1,
     1,
     'v',
     kNone,
     false,
     true,
     "XY",
     "aXYb",
     3,
     3,
     {"change:aXYb"},
     "XY"},
    {"ctrl v with an empty clipboard does nothing",
     {"ab"},
     1,
     1,
     'V',
     kNone,
     true,
     true,
     "",
     "ab",
     1,
     1,
     {},
     ""},
    {"ctrl x cuts the selection",
     {"hello"},
     4,
     1,
     'x',
     kNone,
     false,
     true,
     "",
     "ho",
     1,
     1,
     {"change:ho"},
     "ell"},
    {"ctrl c on a password field leaves the clipboard alone",
     {"secret", false, true},
     6,
     0,
     'c',
     kNone,
     false,
     true,
     "old",
     "secret",
     6,
     0,
     {},
     "old"},
    {"ctrl x on a password field does nothing",
     {"secret", false, true},
     6,
     0,
     'x',
     kNone,
     false,
     true,
     "old",
     "secret",
     6,
     0,
     {},
     "old"},
    {"a field that keeps its caret at the end types there",
     {"ab", false, false, true},
     0,
     0,
     'c',
     "c",
     false,
     false,
     "",
     "cab",
     3,
     3,
     {"change:cab"},
     ""},
};

// Offsets are bytes, and an absent caret starts at the end of the text, so "delete at the end does
// nothing" on "ab" reads back caret 2. In "aéb", right from 1 lands on 3 because é takes two
// bytes.
TEST(TextFieldKeys, EachKeyActsOnTheFocusedFieldAsItsRowSays) {
  for (const auto& c : kCases) {
    KeyRig rig;
    rig.add_field(1, c.field);
    rig.focus(1, c.caret, c.anchor);
    // Preset so the copy rows can show whether the clipboard was overwritten; "old" must survive a
    // copy with no selection and any copy or cut on a password field.
    rig.app.clipboard.text = c.clipboard_before;
    rig.app.input.keyboard.shift = c.shift;
    rig.app.input.keyboard.ctrl = c.ctrl;
    // Cleared so the final check shows that every key asks for a redraw, including keys that
    // change nothing.
    rig.main().needs_redraw = false;
    handle_text_key(rig.app.input_context, SurfaceId::main(), test::key(c.keysym, c.text));
    const auto& te = rig.main().text_edit;
    std::string text = current_text(rig.main(), 1);
    EXPECT_EQ(text, c.want_text) << c.name;
    // In the caret_to_end row, typing c at caret 0 gives "cab", yet the caret reads back as 3, the
    // end of the text.
    EXPECT_EQ(caret_of(te, 1, text), c.want_caret) << c.name;
    EXPECT_EQ(anchor_of(te, 1, text), c.want_anchor) << c.name;
    EXPECT_EQ(rig.take_messages(), c.want_messages) << c.name;
    EXPECT_EQ(rig.app.clipboard.text, c.want_clipboard) << c.name;
    EXPECT_TRUE(rig.main().needs_redraw) << c.name;
  }
}

TEST(TextFieldKeys, WithoutFocusEditingKeysDoNothingButRedraw) {
  // Backspace, Delete, Space, the letter a, Home and Left, each sent with text "a": none of them
  // may type, since no field is focused.
  for (std::uint32_t sym : {0xFF08u, 0xFFFFu, 0x20u, 0x61u, 0xFF50u, 0xFF51u}) {
    KeyRig rig;
    rig.add_field(1, {"ab"});
    rig.main().needs_redraw = false;
    handle_text_key(rig.app.input_context, SurfaceId::main(), test::key(sym, "a"));
    EXPECT_EQ(current_text(rig.main(), 1), "ab");
    EXPECT_TRUE(rig.take_messages().empty());
    EXPECT_TRUE(rig.main().needs_redraw);
  }
}

TEST(TextFieldKeys, KeysForAnOverlayThatIsGoneAreDropped) {
  KeyRig rig;
  // Overlay 9 was never created, so the key must be dropped without queuing anything.
  handle_text_key(rig.app.input_context, SurfaceId::overlay(OverlayId{9}), test::key('a', "a"));
  EXPECT_TRUE(rig.app.pending.empty());
}

TEST(TextFieldKeys, TabWalksTheFocusableWidgetsAndWraps) {
  struct Case {
    const char* name;
    std::optional<std::uint64_t> focused;
    std::uint32_t keysym;
    bool shift;
    std::optional<std::uint64_t> want;
  };
  // Focusable: 1 (field), 3 (button), 4 (field); 2 is not focusable.
  const Case cases[] = {
      {"tab from nothing takes the first", kNone, 0xFF09, false, 1},
      {"shift tab from nothing takes the last", kNone, 0xFF09, true, 4},
      {"tab skips what is not focusable", 1, 0xFF09, false, 3},
      {"tab from the last wraps to the first", 4, 0xFF09, false, 1},
      {"shift tab from the first wraps to the last", 1, 0xFF09, true, 4},
      {"iso left tab goes backward", 3, 0xFE20, false, 1},
      {"a focused widget that disappeared restarts at the first", 7, 0xFF09, false, 1},
  };
  for (const auto& c : cases) {
    KeyRig rig;
    rig.add_field(1, {"one"});
    rig.add_button(2, "two", false);
    rig.add_button(3, "three");
    // The caret_to_end flag makes this field select its whole text when Tab reaches it.
    rig.add_field(4, {"four", false, false, true});
    if (c.focused) rig.focus(*c.focused);
    rig.app.input.keyboard.shift = c.shift;
    // Shift alone decides the direction here, except for the iso left tab row, which goes backward
    // with shift false.
    handle_text_key(rig.app.input_context, SurfaceId::main(), test::key(c.keysym));
    EXPECT_EQ(rig.main().text_edit.focused, c.want) << c.name;
    if (c.want == 4u) {
      // A field that keeps its caret at the end gets its whole text selected.
      EXPECT_EQ(selected_text(rig.app.surfaces.main), std::optional<std::string>("four"));
    }
  }
}

// A page taller than the window: Tab goes on past the window's edge to every control in
// order, and each one reached is scrolled into view; after the last it wraps to the first.
TEST(TextFieldKeys, TabReachesEveryControlOfAPageTallerThanTheWindowAndShowsIt) {
  constexpr std::uint32_t kW = 300, kH = 200;
  // Twelve 40-high buttons with 10 between them make a 590-high column, nearly three times the
  // 200-high window.
  constexpr int kButtons = 12;
  Element::Column column;
  column.spacing = Length::px(10);
  for (int i = 0; i < kButtons; ++i) {
    Element::Button b;
    b.content = "Button " + std::to_string(i);
    b.height = Length::px(40);
    b.message = Message::of("button " + std::to_string(i));
    column.children.emplace_back(std::move(b));
  }
  Element::Scroll scroll;
  scroll.child = Element(std::move(column));
  const Element view(std::move(scroll));

  KeyRig rig;
  test::draw_frame(rig.main(), view, kW, kH);
  ASSERT_EQ(rig.main().scroll_regions.size(), 1u);
  const Rect area = rig.main().scroll_regions.front().rect;
  // Some buttons must start outside the window, or the test would not exercise scrolling.
  ASSERT_FALSE(rig.main().hidden_regions.empty()) << "every button fits in the window";
  // The loop runs to kButtons inclusive, so its last pass wraps: step 12 expects button 0 again.
  for (int step = 0; step <= kButtons; ++step) {
    const int want = step % kButtons;
    handle_text_key(rig.app.input_context, SurfaceId::main(), test::key(0xFF09));
    // The frame after each Tab applies the scroll, and only regions drawn in that frame are
    // searched for the focused button.
    test::draw_frame(rig.main(), view, kW, kH);
    const auto focused = rig.main().text_edit.focused;
    ASSERT_TRUE(focused) << step;
    const HitRegion* drawn = nullptr;
    for (const auto& r : rig.main().hit_regions)
      if (r.widget_index == *focused) drawn = &r;
    ASSERT_TRUE(drawn) << "button " << want << " was not scrolled into view";
    EXPECT_EQ(drawn->accessible_name, "Button " + std::to_string(want));
    // The 0.01 margin absorbs float rounding at the viewport edges.
    EXPECT_GE(drawn->rect.y, area.y - 0.01f) << want;
    EXPECT_LE(drawn->rect.y + drawn->rect.height, area.y + area.height + 0.01f) << want;
    // Return on the focused button must send exactly that button's message, which confirms that
    // the right widget holds focus.
    handle_text_key(rig.app.input_context, SurfaceId::main(), test::key(0xFF0D));
    EXPECT_EQ(rig.take_messages(), Msgs{"button " + std::to_string(want)});
  }
  // Backward from the first goes round to the last, far below.
  rig.app.input.keyboard.shift = true;
  handle_text_key(rig.app.input_context, SurfaceId::main(), test::key(0xFF09));
  test::draw_frame(rig.main(), view, kW, kH);
  handle_text_key(rig.app.input_context, SurfaceId::main(), test::key(0xFF0D));
  EXPECT_EQ(rig.take_messages(), Msgs{"button " + std::to_string(kButtons - 1)});
}

TEST(TextFieldKeys, TabWithOneOrNoFocusableWidget) {
  KeyRig none;
  // The only region is not focusable, so Tab leaves focus empty.
  none.add_button(2, "two", false);
  handle_text_key(none.app.input_context, SurfaceId::main(), test::key(0xFF09));
  EXPECT_EQ(none.main().text_edit.focused, std::nullopt);

  KeyRig one;
  one.add_field(1, {"one"});
  one.focus(1, 0, 0);
  // With one field, Tab lands on the same field again, and the caret ends at 3, the end of "one",
  // rather than staying at 0.
  handle_text_key(one.app.input_context, SurfaceId::main(), test::key(0xFF09));
  EXPECT_EQ(one.main().text_edit.focused, 1u);
  EXPECT_EQ(caret_of(one.main().text_edit, 1, "one"), 3u);
}

TEST(TextFieldKeys, ReturnAndSpaceActivateButtons) {
  KeyRig rig;
  rig.add_button(3, "pressed");
  // Nothing focused and nothing under the pointer: nothing.
  handle_text_key(rig.app.input_context, SurfaceId::main(), test::key(0xFF0D));
  EXPECT_EQ(rig.take_messages(), Msgs{});
  // The hovered widget takes Return when nothing is focused.
  rig.main().hovered_key = 3;
  handle_text_key(rig.app.input_context, SurfaceId::main(), test::key(0xFF0D));
  EXPECT_EQ(rig.take_messages(), Msgs{"pressed"});
  // A focused button is pressed by Space and nothing is typed.
  rig.main().hovered_key.reset();
  rig.focus(3);
  handle_text_key(rig.app.input_context, SurfaceId::main(), test::key(' ', " "));
  EXPECT_EQ(rig.take_messages(), Msgs{"pressed"});
  EXPECT_FALSE(rig.main().text_edit.edited_text.count(3));
}

TEST(TextFieldKeys, EscapeClosesThenCollapsesThenDismissesThenLeaves) {
  KeyRig rig;
  rig.add_field(1, {"hello"});
  // Caret 4 and anchor 1 select "ell", and an open context menu sits on top.
  rig.focus(1, 4, 1);
  rig.main().context_menu = ContextMenu{};
  rig.keys->escape.message = Message::of(std::string("home"));
  auto esc = [&] { handle_text_key(rig.app.input_context, SurfaceId::main(), test::key(0xFF1B)); };

  esc();  // closes the menu only
  EXPECT_FALSE(rig.main().context_menu);
  EXPECT_EQ(selected_text(rig.app.surfaces.main), std::optional<std::string>("ell"));
  esc();  // collapses the selection, the caret stays
  EXPECT_EQ(selected_text(rig.app.surfaces.main), std::nullopt);
  EXPECT_EQ(caret_of(rig.main().text_edit, 1, "hello"), 4u);
  // The first two presses are handled on the surface and never reach the application.
  EXPECT_EQ(rig.keys->escapes, 0);
  esc();  // clears the focus and asks the application
  EXPECT_EQ(rig.main().text_edit.focused, std::nullopt);
  EXPECT_EQ(rig.keys->escapes, 1);
  EXPECT_EQ(rig.take_messages(), Msgs{"home"});
  // A message outcome only queues "home"; exit stays false, because only end_run sets it.
  EXPECT_FALSE(rig.app.exit);

  // A region with a dismiss message takes Escape before the application does.
  rig.add_button(5, "backdrop", false, "dismiss");
  esc();
  EXPECT_EQ(rig.take_messages(), Msgs{"dismiss"});
  // The count stays at 1, so a dismiss message handles Escape without calling on_escape.
  EXPECT_EQ(rig.keys->escapes, 1);
}

TEST(TextFieldKeys, EscapeOnTheLastPageEndsTheRunThroughTheExitFlag) {
  KeyRig rig;
  // end_run with no message sets exit and queues nothing.
  rig.keys->escape.end_run = true;
  handle_text_key(rig.app.input_context, SurfaceId::main(), test::key(0xFF1B));
  EXPECT_TRUE(rig.app.exit);
  EXPECT_TRUE(rig.take_messages().empty());
}

TEST(TextFieldKeys, ArrowsWalkTheDrawnListScrollingTheRowIntoViewAndReturnOpensIt) {
  constexpr std::uint32_t kW = 300, kH = 200;
  const Element view = test::row_list(20);
  struct Step {
    std::uint32_t keysym;
    int times;
    const char* opens;  // what Return then opens
  } steps[] = {
      {0xFF54, 1, "row 0"},    // Down with nothing highlighted: the first row
      {0xFF54, 5, "row 5"},    //
      {0xFF54, 30, "row 19"},  // the last row, far below the fold; no wrap-around
      {0xFF52, 2, "row 17"},   //
      {0xFF52, 40, "row 0"},   // back to the top
  };
  KeyRig rig;
  test::draw_frame(rig.main(), view, kW, kH);
  ASSERT_EQ(rig.main().scroll_regions.size(), 1u);
  const auto area = rig.main().scroll_regions.front();
  // scroll_items is keyed by the scroll region's widget index and holds one entry per row, 20
  // here.
  ASSERT_EQ(rig.main().scroll_items[area.widget_index].size(), 20u);
  // Steps accumulate on one rig: five Downs from row 0 reach row 5, thirty more stop at row 19,
  // two Ups reach 17, and forty Ups stop at row 0.
  for (const auto& step : steps) {
    for (int i = 0; i < step.times; ++i) {
      handle_text_key(rig.app.input_context, SurfaceId::main(), test::key(step.keysym));
      test::draw_frame(rig.main(), view, kW, kH);
    }
    // The highlighted row is drawn inside the list's viewport.
    const HitRegion* row = nullptr;
    for (const auto& r : rig.main().hit_regions)
      if (rig.main().hovered_key == r.widget_index) row = &r;
    ASSERT_TRUE(row) << step.opens;
    EXPECT_GE(row->rect.y, area.rect.y - 0.01f) << step.opens;
    EXPECT_LE(row->rect.y + row->rect.height, area.rect.y + area.rect.height + 0.01f) << step.opens;
    // Return opens the highlighted row, whose message must match the step's expectation.
    handle_text_key(rig.app.input_context, SurfaceId::main(), test::key(0xFF0D));
    EXPECT_EQ(rig.take_messages(), Msgs{step.opens});
  }
}

}  // namespace
}  // namespace fenra

namespace fenra {
namespace {

TEST(TextFieldKeys, MultiLineFieldsMoveOverTheirWrappedLines) {
  struct Case {
    const char* name;
    std::uint64_t caret;
    std::uint32_t keysym;
    bool shift;
    std::uint64_t want_caret, want_anchor;
    bool highlights_row;  // the list's only row is highlighted afterwards
  };
  // Five characters a line: "abcde" "fghij" "\n" "xy".
  const Case cases[] = {
      {"down to the next wrapped line", 2, 0xFF54, false, 7, 7, false},
      {"shift down extends", 8, 0xFF54, true, 13, 8, false},
      {"home goes to the wrapped line's start", 8, 0xFF50, false, 5, 5, false},
      {"end goes to the wrapped line's end", 6, 0xFF57, false, 10, 10, false},
      {"up on the first line falls through to the list", 2, 0xFF52, false, 2, 2, true},
  };
  // Offsets are bytes in "abcdefghij\nxy". Down from 2 lands on 7, the same column one line lower,
  // and home from 8 goes to 5. End from 6 stops at 10, where the newline sits. Up from the first
  // line leaves the caret at 2 and highlights the list's row instead.
  for (const auto& c : cases) {
    KeyRig rig;
    rig.add_field(1, {"abcdefghij\nxy", true});
    // The 90-wide rect and FixedCanvas set the wrap width that gives the five characters a line
    // the cases are written for.
    rig.main().hit_regions.back().rect = Rect{0, 0, 90, 200};
    rig.main().canvas = std::make_shared<FixedCanvas>();
    // The list a frame drew beside the field.
    SurfaceState drawn;
    test::draw_frame(drawn, test::row_list(1), 300, 400);
    rig.main().scroll_regions = drawn.scroll_regions;
    rig.main().scroll_items = drawn.scroll_items;
    // Caret and anchor start equal, so no case begins with a selection.
    rig.focus(1, c.caret, c.caret);
    rig.app.input.keyboard.shift = c.shift;
    handle_text_key(rig.app.input_context, SurfaceId::main(), test::key(c.keysym));
    const auto& te = rig.main().text_edit;
    EXPECT_EQ(caret_of(te, 1, "abcdefghij\nxy"), c.want_caret) << c.name;
    EXPECT_EQ(anchor_of(te, 1, "abcdefghij\nxy"), c.want_anchor) << c.name;
    // The key of the list's only row, compared with hovered_key to see whether Up fell through to
    // the list.
    const auto row = drawn.scroll_items.begin()->second.front().key;
    EXPECT_EQ(rig.main().hovered_key, c.highlights_row ? std::optional(row) : std::nullopt)
        << c.name;
  }
}

}  // namespace
}  // namespace fenra
