/*
 * Tests the input-method side of text fields and focus on a KeyRig. Committed text and deleted
 * surrounding text are applied to the focused field and announced as change messages. Focus moves
 * between fields and widgets, logging the missing text-input manager each time. Focus requests by
 * id are served at once or retried over presented frames, and edited text lives through
 * after_dispatch until a new view can be built. Each test starts from a fresh rig, sets focus and
 * caret by hand, and reads results back through current_text, caret_of, anchor_of and the queued
 * messages.
 */
#include "input/text_input/text_input.h"

#include <gtest/gtest.h>

#include "run/run_loop.h"
#include "input/text_editing/cursor.h"
#include "input/text_editing/selection.h"
#include "input/keyboard/focus_request.h"
#include "draw/interaction_records.h"
#include "key_rig.h"

namespace fenra {
namespace {

using test::FieldSpec;
using test::KeyRig;
using Msgs = std::vector<std::string>;

TEST(TextInput, PasswordFieldsAskForHiddenSensitivePasswordInput) {
  EXPECT_EQ(content_type_for(true), (ContentType{192, 8}));
  EXPECT_EQ(content_type_for(false), (ContentType{0, 0}));
}

TEST(TextInput, CommittedTextIsInsertedAndAnnounced) {
  KeyRig rig;
  rig.add_field(1, {"ab"});
  rig.focus(1, 1, 1);
  // Caret and anchor at 1 put the insertion between a and b; the empty and null commits that
  // follow must change nothing, so only one change message is expected.
  text_input_commit(rig.app.input_context, "ü");
  text_input_commit(rig.app.input_context, "");
  text_input_commit(rig.app.input_context, nullptr);
  EXPECT_EQ(current_text(rig.main(), 1), "aüb");
  EXPECT_EQ(rig.take_messages(), Msgs{"change:aüb"});
}

// Lengths are byte counts, and a count that ends inside a multibyte character removes the whole
// character: one byte before the end of "aé" removes both bytes of é.
TEST(TextInput, DeleteSurroundingTextRemovesWholeCharactersAroundTheCaret) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::uint64_t> caret, anchor;
    std::uint32_t before, after;
    bool caret_to_end;
    std::string want;
    std::uint64_t want_caret;
    Msgs want_messages;
  };
  // An absent caret is read as the end of the text, so "abc" with 1 before and 5 after loses only
  // c. In "both sides", caret 2 in "abcd" loses b and c, giving "ad" with caret 1. In the
  // caret_to_end row the same single byte before removes only b, and the caret reads back as 3,
  // the end. In the last row the selection "ell" goes first, leaving "ho" with caret 1, and then h
  // goes, leaving caret 0.
  const Case cases[] = {
      {"one byte before a two-byte character takes it whole",
       "aé",
       std::nullopt,
       std::nullopt,
       1,
       0,
       false,
       "a",
       1,
       {"change:a"}},
      {"after the end only the text before goes",
       "abc",
       std::nullopt,
       std::nullopt,
       1,
       5,
       false,
       "ab",
       2,
       {"change:ab"}},
      {"both sides", "abcd", 2, 2, 1, 1, false, "ad", 1, {"change:ad"}},
      {"nothing to delete and no selection: no message", "abc", 1, 1, 0, 0, false, "abc", 1, {}},
      {"a field keeping its caret at the end", "abcd", 2, 2, 1, 0, true, "acd", 3, {"change:acd"}},
      // The selection is removed first; that change is announced even with nothing else to do.
      {"zero lengths remove the selection and announce it",
       "hello",
       4,
       1,
       0,
       0,
       false,
       "ho",
       1,
       {"change:ho"}},
      {"selection then one before", "hello", 4, 1, 1, 0, false, "o", 0, {"change:o"}},
  };
  for (const auto& c : cases) {
    // A fresh rig per case keeps carets, edited text and messages from leaking between rows.
    KeyRig rig;
    FieldSpec f{c.text};
    f.caret_to_end = c.caret_to_end;
    rig.add_field(1, f);
    rig.focus(1, c.caret, c.anchor);
    text_input_delete_surrounding(rig.app.input_context, c.before, c.after);
    std::string t = current_text(rig.main(), 1);
    EXPECT_EQ(t, c.want) << c.name;
    EXPECT_EQ(caret_of(rig.main().text_edit, 1, t), c.want_caret) << c.name;
    // Every row expects the anchor to equal the caret, so no deletion leaves a selection behind.
    EXPECT_EQ(anchor_of(rig.main().text_edit, 1, t), c.want_caret) << c.name;
    EXPECT_EQ(rig.take_messages(), c.want_messages) << c.name;
  }
}

TEST(TextInput, InputMethodEventsWithoutAFocusedFieldChangeNothing) {
  // No focus call is made, so nothing is focused and both input-method calls must be ignored.
  KeyRig rig;
  rig.add_field(1, {"ab"});
  text_input_commit(rig.app.input_context, "x");
  text_input_delete_surrounding(rig.app.input_context, 1, 1);
  EXPECT_EQ(current_text(rig.main(), 1), "ab");
  EXPECT_TRUE(rig.take_messages().empty());
}

TEST(TextInput, FocusMovesBetweenFieldsAndWidgetsWithoutACompositor) {
  KeyRig rig;
  rig.add_field(1, {"one"});
  // The fourth flag is caret_to_end, which selects the whole text when the field gains focus.
  rig.add_field(2, {"two", false, false, true});
  rig.add_button(3, "three");
  // Cleared so the later check proves that moving focus marks the surface dirty.
  rig.app.surfaces.main_dirty = false;
  // Each activation logs to stderr; three moves (to 1, to 1 again, to 2) give the three lines
  // expected below.
  testing::internal::CaptureStderr();
  move_keyboard_focus(rig.app.input_context, SurfaceId::main(), 1);
  // Stands in for typed text, so the test can see whether refocusing field 1 keeps it and leaving
  // field 1 drops it.
  rig.main().text_edit.edited_text[1] = "one!";
  move_keyboard_focus(rig.app.input_context, SurfaceId::main(),
                      1);  // the same field again keeps its text
  EXPECT_EQ(current_text(rig.main(), 1), "one!");
  move_keyboard_focus(rig.app.input_context, SurfaceId::main(), 2);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(rig.main().text_edit.edited_text.count(1));
  EXPECT_EQ(rig.main().text_edit.focused, 2u);
  // The anchor at 0 with the caret at the end means all of "two" is selected.
  EXPECT_EQ(anchor_of(rig.main().text_edit, 2, "two"), 0u);  // whole text selected
  EXPECT_TRUE(rig.app.surfaces.main_dirty);
  // Without a manager no text-input object is created, even though a field is focused.
  EXPECT_EQ(rig.app.input.keyboard.text_input, nullptr);
  // Every activation without a text-input manager says so once.
  const std::string line =
      "fenra: activate_text_input: no text_input_manager (compositor did not advertise "
      "zwp_text_input_manager_v3)\n";
  EXPECT_EQ(err, line + line + line);

  rig.app.surfaces.main_dirty = false;
  // A button takes focus too and also marks the surface dirty.
  move_keyboard_focus(rig.app.input_context, SurfaceId::main(), 3);
  EXPECT_TRUE(rig.app.surfaces.main_dirty);
  EXPECT_EQ(rig.main().text_edit.focused, 3u);
}

TEST(FocusRequest, AWidgetOnScreenGetsFocusAtOnce) {
  KeyRig rig;
  rig.add_field(4, {"secret"}, "wifi/password");
  rig.keys->focus_request = "wifi/password";
  // Focusing a field activates text input, which logs here; the output is captured only to keep it
  // out of the test log.
  testing::internal::CaptureStderr();
  serve_focus_request(rig.app.input_context);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(rig.main().text_edit.focused, 4u);
  EXPECT_FALSE(rig.app.input.deferred_focus);
  // A request served at once queues no message.
  EXPECT_TRUE(rig.app.pending.empty());
}

TEST(FocusRequest, AMissingWidgetIsRetriedOnTheNextDrawnFramesThenDropped) {
  KeyRig rig;
  rig.keys->focus_request = "wifi/password";
  // No region carries this id yet, so the request is kept in deferred_focus and one redraw is
  // asked for.
  serve_focus_request(rig.app.input_context);
  EXPECT_EQ(rig.app.input.deferred_focus, "wifi/password");
  EXPECT_TRUE(rig.app.surfaces.main_dirty);  // one new frame is asked for

  // Turns without a drawn frame neither retry nor ask for more redraws.
  rig.app.surfaces.main_dirty = false;
  rig.main().needs_redraw = false;
  serve_focus_request(rig.app.input_context);
  EXPECT_FALSE(rig.app.surfaces.main_dirty);
  EXPECT_FALSE(rig.main().needs_redraw);
  EXPECT_EQ(rig.app.input.deferred_focus, "wifi/password");

  // After two presented frames without the widget, the request is dropped and no further redraw is
  // asked for.
  for (int frame = 0; frame < 2; ++frame) {
    ++rig.app.surfaces.frames_presented;
    rig.app.surfaces.main_dirty = false;
    serve_focus_request(rig.app.input_context);
  }
  EXPECT_FALSE(rig.app.input.deferred_focus);
  EXPECT_FALSE(rig.app.surfaces.main_dirty);  // dropped: the window stops redrawing for it
}

TEST(FocusRequest, AWidgetThatAppearsInTheNextFrameGetsFocus) {
  KeyRig rig;
  rig.keys->focus_request = "wifi/password";
  serve_focus_request(rig.app.input_context);
  // The field appears after the first attempt; bumping frames_presented stands for the frame that
  // drew it, which triggers the retry.
  rig.add_field(4, {""}, "wifi/password");
  ++rig.app.surfaces.frames_presented;
  testing::internal::CaptureStderr();
  serve_focus_request(rig.app.input_context);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(rig.main().text_edit.focused, 4u);
  EXPECT_FALSE(rig.app.input.deferred_focus);
}

}  // namespace
}  // namespace fenra

namespace fenra {
namespace {

TEST(EditedText, OutlivesTurnsWithoutANewTreeAndGivesWayToTheNextView) {
  test::KeyRig rig;
  rig.add_field(1, {"ab"});
  rig.focus(1);
  rig.main().text_edit.edited_text[1] = "abc";
  // A frame is still pending: no view is built, so typing must go on from "abc".
  rig.main().configured = true;
  rig.main().needs_redraw = true;
  rig.main().frame_pending = true;
  rig.app.surfaces.main_dirty = true;
  after_dispatch(rig.app);
  EXPECT_EQ(current_text(rig.main(), 1), "abc");
  // With no frame pending, after_dispatch lets the next view replace the edited text, so field 1's
  // entry is gone.
  rig.main().frame_pending = false;
  after_dispatch(rig.app);
  EXPECT_FALSE(rig.main().text_edit.edited_text.count(1));
}

}  // namespace
}  // namespace fenra
