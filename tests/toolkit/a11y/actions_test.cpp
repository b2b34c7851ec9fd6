/*
 * Tests how accessibility requests turn into effects on the app. a11y_effect maps a request on one
 * hit region to a message or a focus, and a11y_scroll and a11y_text_outcome compute scrolling and
 * text edits as plain values. carry_out_accessibility_action(s) apply requests, either directly or
 * drained from the sink of start_accessibility, to an AppData's surfaces, pending messages and
 * clipboard. Node ids come from a11y_node_id with a surface index, where surfaces are counted as
 * a11y_surfaces lists them, which leaves empty overlays out.
 */
#include "a11y/actions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "run/accessibility_loop.h"
#include "input/text_editing/field_limit.h"
#include "app_state/app_data.h"

namespace fenra {
namespace {

using InteractionKind = decltype(Interaction::kind);

// A 10 by 10 hit region at the origin; its widget_index is the key a Focus effect reports, so
// region(kind, 42) focuses 42.
HitRegion region(InteractionKind kind, std::uint64_t key) {
  HitRegion r;
  r.interaction.kind = std::move(kind);
  r.widget_index = key;
  r.rect = {0, 0, 10, 10};
  return r;
}

// What an effect sends, as a readable value: "-" for nothing, "focus N", "int N", "float F",
// "text T".
std::string describe(const A11yEffect& e) {
  if (auto* f = std::get_if<A11yEffect::Focus>(&e.kind)) return "focus " + std::to_string(f->key);
  if (auto* s = std::get_if<A11yEffect::Send>(&e.kind)) {
    if (auto* i = s->message.get<int>()) return "int " + std::to_string(*i);
    if (auto* v = s->message.get<float>()) return "float " + std::to_string(*v);
    if (auto* t = s->message.get<std::string>()) return "text " + *t;
    // A message of any other type; no case here expects it.
    return "other";
  }
  return "-";
}

TEST(AccessibilityActions, RequestsTurnIntoTheWidgetsMessagesOrFocus) {
  auto slider_cb = make_value_callback([](float v) { return Message::of(v); });
  auto text_cb = make_text_callback([](std::string t) { return Message::of(std::move(t)); });
  auto slider = [&](float v) { return Interaction::Slider{.on_change = slider_cb, .value = v}; };
  struct Case {
    const char* name;
    InteractionKind kind;
    A11yAction action;
    decltype(A11yActionRequest::data) data;
    std::string effect;
  };
  // Slider steps and sets are clamped to 0..1: increment from 0.5 gives 0.55, from 0.98 gives 1,
  // decrement from 0.02 gives 0, and a set of 7 gives 1. A value that is not a finite number, text
  // for a slider, a number for a button or a missing callback sends nothing.
  std::vector<Case> cases{
      {"click switch", Interaction::Switch{Message::of(3)}, A11yAction::Click, {}, "int 3"},
      {"click tap without message", Interaction::Press{}, A11yAction::Click, {}, "-"},
      {"click slider", slider(0.5f), A11yAction::Click, {}, "-"},
      {"focus", Interaction::ListItem{}, A11yAction::Focus, {}, "focus 42"},
      {"increment", slider(0.5f), A11yAction::Increment, {}, "float 0.550000"},
      {"increment at top", slider(0.98f), A11yAction::Increment, {}, "float 1.000000"},
      {"decrement at bottom", slider(0.02f), A11yAction::Decrement, {}, "float 0.000000"},
      {"increment slider without callback",
       Interaction::Slider{.value = 0.5f},
       A11yAction::Increment,
       {},
       "-"},
      {"set slider", slider(0.1f), A11yAction::SetValue, 0.3, "float 0.300000"},
      {"set slider past the end", slider(0.1f), A11yAction::SetValue, 7.0, "float 1.000000"},
      {"set slider with text", slider(0.1f), A11yAction::SetValue, std::string("x"), "-"},
      {"set slider to NaN", slider(0.1f), A11yAction::SetValue, std::nan(""), "-"},
      {"set slider to infinity", slider(0.1f), A11yAction::SetValue, HUGE_VAL, "-"},
      {"set slider to minus infinity", slider(0.1f), A11yAction::SetValue, -HUGE_VAL, "-"},
      {"set text", Interaction::TextEdit{.on_change = text_cb}, A11yAction::SetValue,
       std::string("abc"), "text abc"},
      {"set text without callback", Interaction::TextEdit{}, A11yAction::SetValue,
       std::string("abc"), "-"},
      {"set value of a button", Interaction::Press{Message::of(1)}, A11yAction::SetValue, 0.5, "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // a11y_effect is handed the region itself, and the request's node id is 0 throughout.
    EXPECT_EQ(describe(a11y_effect(region(c.kind, 42), {c.action, 0, c.data})), c.effect);
  }
  // Inside a disabled container a control can be reached but not operated.
  auto off = region(Interaction::Switch{Message::of(3)}, 42);
  // Disabled stops operating only: the same Click that sends "int 3" above now gives nothing,
  // while Focus still reaches key 42.
  off.disabled = true;
  EXPECT_EQ(describe(a11y_effect(off, {A11yAction::Click, 0, {}})), "-");
  EXPECT_EQ(describe(a11y_effect(off, {A11yAction::Focus, 0, {}})), "focus 42");
}

// A slider that applies its value when let go (text size, interface and screen scale, the
// battery levels) is moved and let go by a value set or a step: the value is applied, not
// only shown while the setting stays as it was.
TEST(AccessibilityActions, ASliderAppliedOnReleaseIsReleasedAtTheValueSetOrStepped) {
  auto preview =
      make_value_callback([](float v) { return Message::of("preview " + std::to_string(v)); });
  auto commit =
      make_value_callback([](float v) { return Message::of("commit " + std::to_string(v)); });
  const auto released =
      region(Interaction::Slider{.on_change = preview, .on_second = commit, .value = 0.5f}, 42);
  const auto moved_only = region(Interaction::Slider{.on_change = preview, .value = 0.5f}, 42);
  struct Case {
    const char* name;
    HitRegion slider;
    A11yAction action;
    decltype(A11yActionRequest::data) data;
    std::vector<std::string> sent;
  };
  // A slider with on_second sends both callbacks with the same clamped value, preview first; one
  // without it sends only the preview, and a NaN set sends neither.
  const Case cases[] = {
      {"set", released, A11yAction::SetValue, 0.25, {"preview 0.250000", "commit 0.250000"}},
      {"increment", released, A11yAction::Increment, {}, {"preview 0.550000", "commit 0.550000"}},
      {"decrement", released, A11yAction::Decrement, {}, {"preview 0.450000", "commit 0.450000"}},
      {"set past the end",
       released,
       A11yAction::SetValue,
       3.0,
       {"preview 1.000000", "commit 1.000000"}},
      {"not finite", released, A11yAction::SetValue, std::nan(""), {}},
      {"a slider applied as it moves",
       moved_only,
       A11yAction::SetValue,
       0.25,
       {"preview 0.250000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh app for each case, so messages sent by one case are not counted in the next.
    AppData app;
    app.a11y = start_accessibility();
    app.surfaces.main.width = 100;
    app.surfaces.main.height = 100;
    app.surfaces.main.hit_regions.push_back(c.slider);
    // The node id names surface 0 and widget 42, the key of the only hit region.
    carry_out_accessibility_action(app,
                                   {c.action, a11y_node_id(0, A11yNodeKind::Widget, 42), c.data});
    std::vector<std::string> sent;
    // Every callback in this test returns a string message, so the dereference holds; the order in
    // pending is the order checked.
    for (const auto& m : app.pending) sent.push_back(*m.get<std::string>());
    EXPECT_EQ(sent, c.sent);
  }
}

TEST(AccessibilityActions, RequestsSentFromAnotherThreadAreCarriedOutByTheLoop) {
  AppData app;
  app.a11y = start_accessibility();
  EXPECT_FALSE(app.a11y.adapter);  // no bridge: nothing is ever built
  app.surfaces.main.width = 400;
  app.surfaces.main.height = 300;
  // The key 0x5'0000'0002 is reached below through widget 2 on surface 0: the test expects its
  // message 7 to be sent.
  app.surfaces.main.hit_regions.push_back(
      region(Interaction::Press{Message::of(7)}, 0x5'0000'0002));
  SurfaceState overlay;
  overlay.width = overlay.height = 50;
  overlay.hit_regions.push_back(region(Interaction::ListItem{Message::of(8)}, 9));
  // Overlay 4 is the first listed overlay, so its nodes use surface index 1.
  app.surfaces.overlays.emplace(OverlayId{4}, std::move(overlay));
  SurfaceState hidden;  // empty overlays are not listed and take no surface index
  app.surfaces.overlays.emplace(OverlayId{2}, std::move(hidden));

  auto sink = app.a11y.sink;
  // The thread holds its own copy of the sink and sends five requests: a known widget, an unknown
  // one, the root, an overlay's list item and a focus on it. Only the first and fourth are
  // expected to send messages.
  std::thread bridge([sink] {
    sink->send({A11yAction::Click, a11y_node_id(0, A11yNodeKind::Widget, 2)});
    sink->send({A11yAction::Click, a11y_node_id(0, A11yNodeKind::Widget, 99)});  // unknown
    sink->send({A11yAction::Click, kA11yRootId});
    sink->send({A11yAction::Click, a11y_node_id(1, A11yNodeKind::Widget, 9)});
    sink->send({A11yAction::Focus, a11y_node_id(1, A11yNodeKind::Widget, 9)});
  });
  // Joining first queues all five requests before the loop drains them in one call, in the order
  // sent.
  bridge.join();
  carry_out_accessibility_actions(app);

  ASSERT_EQ(app.pending.size(), 2u);
  EXPECT_EQ(*app.pending[0].get<int>(), 7);
  EXPECT_EQ(*app.pending[1].get<int>(), 8);
  EXPECT_EQ(app.surfaces.overlays.at(OverlayId{4}).text_edit.focused, 9u);
  // The queue is empty: one call carried out every request waiting.
  EXPECT_FALSE(app.a11y.actions.try_recv());

  // Sends after the loop has gone are dropped quietly.
  app.a11y.actions = Receiver<A11yActionRequest>{};
  sink->send({A11yAction::Click, kA11yRootId});
}

TEST(AccessibilityActions, FocusedSurfaceIndexIsTheListedOverlayWithKeyboardFocus) {
  AppData app;
  app.surfaces.main.width = 100;
  app.surfaces.main.height = 100;
  SurfaceState shown;
  shown.width = shown.height = 10;
  app.surfaces.overlays.emplace(OverlayId{1}, SurfaceState{});  // not listed
  app.surfaces.overlays.emplace(OverlayId{3}, std::move(shown));
  auto list = a11y_surfaces(app);
  ASSERT_EQ(list.size(), 2u);
  // Overlay 1 is left out, so overlay 3 takes index 1 after main's 0.
  EXPECT_EQ(list[1].second.index, 1);
  struct Case {
    std::optional<SurfaceId> focus;
    std::uint8_t index;
  };
  // No focus or main gives 0, overlay 3 gives its listed index 1, and the unlisted overlay 1 falls
  // back to 0.
  for (const auto& c :
       {Case{std::nullopt, 0}, Case{SurfaceId::main(), 0},
        Case{SurfaceId::overlay(OverlayId{3}), 1}, Case{SurfaceId::overlay(OverlayId{1}), 0}}) {
    app.input.keyboard_focus = c.focus;
    EXPECT_EQ(a11y_focused_surface_index(app, list), c.index);
  }
}

TEST(AccessibilityActions, ScrollRequestsMoveTheRightAreaAndStopAtZero) {
  const ScrollRegion outer{{0, 0, 400, 300}, 1};
  const ScrollRegion inner{{0, 100, 400, 100}, 2};
  const std::vector<ScrollRegion> areas{outer, inner};
  struct Case {
    const char* name;
    A11yAction action;
    std::pair<float, float> offset;  // of the inner (last) area
    std::optional<Rect> region;
    float scale;
    std::optional<A11yScroll> result;
  };
  // Areas: outer (id 1) spans y 0..300, inner (id 2) y 100..200, and only the inner has an offset.
  // A plain scroll moves the last area by 80 times the scale and stops at 0. Into view picks the
  // area holding the region: 180..220 ends 20 below the inner's bottom, so 10 becomes 30; 20..60
  // lies only in the outer, already shown; 350..390 lies below both, the nearest is the outer, and
  // 390 − 300 gives 90; x 500 is outside every area.
  std::vector<Case> cases{
      {"down", A11yAction::ScrollDown, {0, 0}, std::nullopt, 1, A11yScroll{2, {0, 80}}},
      {"down at scale 2", A11yAction::ScrollDown, {0, 0}, std::nullopt, 2, A11yScroll{2, {0, 160}}},
      {"up stops at zero", A11yAction::ScrollUp, {0, 30}, std::nullopt, 1, A11yScroll{2, {0, 0}}},
      {"left stops at zero",
       A11yAction::ScrollLeft,
       {40, 0},
       std::nullopt,
       1,
       A11yScroll{2, {0, 0}}},
      {"right", A11yAction::ScrollRight, {0, 5}, std::nullopt, 1, A11yScroll{2, {80, 5}}},
      {"into view below",
       A11yAction::ScrollIntoView,
       {0, 10},
       Rect{0, 180, 50, 40},
       1,
       A11yScroll{2, {0, 30}}},
      {"into view above",
       A11yAction::ScrollIntoView,
       {0, 10},
       Rect{0, 20, 50, 40},
       1,
       A11yScroll{1, {0, 0}}},
      {"already inside",
       A11yAction::ScrollIntoView,
       {0, 10},
       Rect{0, 120, 50, 40},
       1,
       A11yScroll{2, {0, 10}}},
      {"into view without a region",
       A11yAction::ScrollIntoView,
       {0, 10},
       std::nullopt,
       1,
       std::nullopt},
      {"into view from wholly below every area: the nearest",
       A11yAction::ScrollIntoView,
       {0, 10},
       Rect{0, 350, 50, 40},
       1,
       A11yScroll{1, {0, 90}}},
      {"into view outside every area",
       A11yAction::ScrollIntoView,
       {0, 10},
       Rect{500, 500, 10, 10},
       1,
       std::nullopt},
      {"click is no scroll", A11yAction::Click, {0, 0}, std::nullopt, 1, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::uint64_t, std::pair<float, float>> offsets{{2, c.offset}};
    // The map holds only the inner area's offset; the outer one starts at 0.
    EXPECT_EQ(a11y_scroll(c.action, areas, offsets, c.region, c.scale), c.result);
  }
  // No areas: nothing to scroll.
  EXPECT_EQ(a11y_scroll(A11yAction::ScrollDown, {}, {}, std::nullopt, 1), std::nullopt);
}

TEST(AccessibilityActions, ScrollAndFocusRequestsWorkWithoutAMatchingRegion) {
  AppData app;
  app.a11y = start_accessibility();
  app.surfaces.main.width = 400;
  app.surfaces.main.height = 300;
  app.surfaces.main.scroll_regions.push_back(ScrollRegion{{0, 0, 400, 300}, 5});
  app.surfaces.main.scroll_offsets[5] = {0, 40};
  app.surfaces.main.needs_redraw = false;
  // No hit region has key 77 or 78, yet the scroll moves area 5 by 80 from 40 to 120 and flags a
  // redraw, and the focus goes to 78.
  app.a11y.sink->send({A11yAction::ScrollDown, a11y_node_id(0, A11yNodeKind::Widget, 77)});
  app.a11y.sink->send({A11yAction::Focus, a11y_node_id(0, A11yNodeKind::Widget, 78)});
  carry_out_accessibility_actions(app);
  EXPECT_EQ(app.surfaces.main.scroll_offsets[5], (std::pair<float, float>{0, 120}));
  EXPECT_TRUE(app.surfaces.main.needs_redraw);
  EXPECT_EQ(app.surfaces.main.text_edit.focused, 78u);
  EXPECT_TRUE(app.pending.empty());
}

TEST(AccessibilityActions, TextEditsWorkOnCharactersAndNeverCopyAPassword) {
  using A = A11yAction;
  struct Case {
    const char* name;
    A action;
    A11yTextRange range;
    bool password;
    A11yTextOutcome outcome;
  };
  const std::string text = "h\u00e9llo";  // five characters, six bytes
  // Ranges count characters, not bytes, and an end of -1 means the end of the text; an outcome
  // pairs the new text with what goes to the clipboard, and an empty one means no change.
  // Replacing 1..3 of héllo with a gives halo, 99 is clamped to the end, cut 1..2 takes the é,
  // paste inserts the XY passed below, and a password lets nothing be copied or cut yet can still
  // be replaced.
  std::vector<Case> cases{
      {"replace", A::ReplaceText, {1, 3, "a"}, false, {"halo", {}}},
      {"insert at the start", A::ReplaceText, {0, 0, "\u00bf"}, false, {"\u00bfh\u00e9llo", {}}},
      {"insert past the end", A::ReplaceText, {99, 99, "!"}, false, {"h\u00e9llo!", {}}},
      {"delete to the end", A::ReplaceText, {2, -1, ""}, false, {"h\u00e9", {}}},
      {"delete nothing", A::ReplaceText, {2, 2, ""}, false, {}},
      {"copy", A::CopyText, {0, 2, ""}, false, {{}, "h\u00e9"}},
      {"cut", A::CutText, {1, 2, ""}, false, {"hllo", "\u00e9"}},
      {"cut nothing", A::CutText, {3, 3, ""}, false, {}},
      {"paste", A::PasteText, {2, 2, ""}, false, {"h\u00e9XYllo", {}}},
      {"copy a password", A::CopyText, {0, 5, ""}, true, {}},
      {"cut a password", A::CutText, {0, 5, ""}, true, {}},
      {"replace in a password", A::ReplaceText, {0, -1, "new"}, true, {"new", {}}},
      {"click is no edit", A::Click, {0, 1, ""}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(a11y_text_outcome(text, c.password, {c.action, 0, c.range}, "XY"), c.outcome);
  }
}

TEST(AccessibilityActions, TextSetInsertedOrPastedIsCutToTheFieldsLimit) {
  auto text_cb = make_text_callback([](std::string t) { return Message::of(std::move(t)); });
  const std::string full(kTextFieldLimit, 'x');
  // Set: cut to the limit, back to the start of the character the cut falls in.
  const std::string set = "a" + [] {
    std::string s;
    for (int i = 0; i < 3000; ++i) s += "\u00e9";
    return s;
  }();
  EXPECT_EQ(describe(a11y_effect(region(Interaction::TextEdit{.on_change = text_cb}, 42),
                                 {A11yAction::SetValue, 0, set})),
            "text " + set.substr(0, kTextFieldLimit - 1));
  // Insert and paste: what fits of the inserted text goes in.
  const std::string near(kTextFieldLimit - 1, 'x');
  // near leaves room for one byte: of ab only a fits, and a two-byte é does not fit at all, so
  // there is no new text.
  EXPECT_EQ(
      a11y_text_outcome(near, false, {A11yAction::ReplaceText, 0, A11yTextRange{0, 0, "ab"}}, "")
          .text,
      "a" + near);
  EXPECT_EQ(
      a11y_text_outcome(near, false, {A11yAction::PasteText, 0, A11yTextRange{0, 0, ""}}, "\u00e9")
          .text,
      std::nullopt);
  // At the limit, replacing one character with two keeps the length, so y goes in and z is
  // dropped; a pure insert of q finds no room.
  EXPECT_EQ(
      a11y_text_outcome(full, false, {A11yAction::ReplaceText, 0, A11yTextRange{0, 1, "yz"}}, "")
          .text,
      "y" + full.substr(1));
  EXPECT_EQ(
      a11y_text_outcome(full, false, {A11yAction::ReplaceText, 0, A11yTextRange{5, 5, "q"}}, "")
          .text,
      std::nullopt);
}

TEST(AccessibilityActions, TextEditsApplyToWhatWasTypedAndReachTheAppAsMessages) {
  AppData app;
  app.a11y = start_accessibility();
  app.surfaces.main.width = 400;
  app.surfaces.main.height = 300;
  auto text_cb = make_text_callback([](std::string t) { return Message::of(std::move(t)); });
  app.surfaces.main.hit_regions.push_back(
      region(Interaction::TextEdit{.text = "abc", .on_change = text_cb}, 3));
  app.surfaces.main.hit_regions.push_back(
      region(Interaction::TextEdit{.text = "secret", .on_change = text_cb, .secret = true}, 4));
  // The edit applies to the typed text abcd rather than the region's abc, so inserting e at 4
  // sends abcde.
  app.surfaces.main.text_edit.edited_text[3] = "abcd";
  app.clipboard.text = "clip";
  const auto field = a11y_node_id(0, A11yNodeKind::Widget, 3);
  const auto password = a11y_node_id(0, A11yNodeKind::Widget, 4);
  app.a11y.sink->send({A11yAction::ReplaceText, field, A11yTextRange{4, 4, "e"}});
  // Copying the password leaves the clipboard as clip and sends no message.
  app.a11y.sink->send({A11yAction::CopyText, password, A11yTextRange{0, -1, ""}});
  carry_out_accessibility_actions(app);
  ASSERT_EQ(app.pending.size(), 1u);
  EXPECT_EQ(*app.pending[0].get<std::string>(), "abcde");
  EXPECT_EQ(app.clipboard.text, "clip");
  // Copying 1..3 of abcd puts bc on the clipboard.
  app.a11y.sink->send({A11yAction::CopyText, field, A11yTextRange{1, 3, ""}});
  carry_out_accessibility_actions(app);
  EXPECT_EQ(app.clipboard.text, "bc");
}

TEST(AccessibilityActions, RowsOutOfViewAreClickedAndScrolledIntoViewLikeTheKeyboardDoes) {
  AppData app;
  app.a11y = start_accessibility();
  app.surfaces.main.width = 400;
  app.surfaces.main.height = 300;
  app.surfaces.main.scroll_regions.push_back(ScrollRegion{{0, 0, 400, 100}, 5});
  // Row 13's entry matches the hidden region's rect, 150..200, which lies below the 100-high area.
  app.surfaces.main.scroll_items[5] = {{10, 0, 50}, {11, 50, 50}, {12, 100, 50}, {13, 150, 50}};
  app.surfaces.main.hit_regions.push_back(region(Interaction::ListItem{Message::of(10)}, 10));
  auto hidden = region(Interaction::ListItem{Message::of(13)}, 13);
  hidden.rect = {0, 150, 400, 50};
  app.surfaces.main.hidden_regions.push_back(hidden);
  app.surfaces.main.needs_redraw = false;
  // Row 13 has only a hidden region, yet it is clicked and brought into view: its bottom 200 minus
  // the area's 100 gives offset 100.
  app.a11y.sink->send({A11yAction::Click, a11y_node_id(0, A11yNodeKind::Widget, 13)});
  app.a11y.sink->send({A11yAction::ScrollIntoView, a11y_node_id(0, A11yNodeKind::Widget, 13)});
  carry_out_accessibility_actions(app);
  ASSERT_EQ(app.pending.size(), 1u);
  EXPECT_EQ(*app.pending[0].get<int>(), 13);
  EXPECT_EQ(app.surfaces.main.scroll_offsets[5], (std::pair<float, float>{0, 100}));
  EXPECT_TRUE(app.surfaces.main.needs_redraw);
  // The window's own scroll actions move the last scroll area.
  app.a11y.sink->send({A11yAction::ScrollUp, kA11yRootId});
  app.a11y.sink->send({A11yAction::Click, kA11yRootId});
  carry_out_accessibility_actions(app);
  EXPECT_EQ(app.surfaces.main.scroll_offsets[5], (std::pair<float, float>{0, 20}));
  EXPECT_EQ(app.pending.size(), 1u);
}

TEST(AccessibilityActions, ControlsAndTextOutOfViewAreBroughtIntoViewByFocusAndScrollTo) {
  AppData app;
  app.a11y = start_accessibility();
  app.surfaces.main.width = 400;
  app.surfaces.main.height = 100;
  app.surfaces.main.scroll_regions.push_back(ScrollRegion{{0, 0, 400, 100}, 5});
  auto below = region(Interaction::Switch{Message::of(20)}, 20);
  below.rect = {0, 250, 400, 40};
  app.surfaces.main.hidden_regions.push_back(below);
  AccessibleNode label{"Above", AccessibleRole::Text, 0, {0, -30, 400, 20}};
  label.offscreen = true;
  app.surfaces.main.accessible_items.push_back(label);
  app.surfaces.main.needs_redraw = false;
  // Focus on the hidden switch at 250..290 scrolls so its bottom meets the area's 100: 290 − 100
  // gives 190.
  app.a11y.sink->send({A11yAction::Focus, a11y_node_id(0, A11yNodeKind::Widget, 20)});
  carry_out_accessibility_actions(app);
  EXPECT_EQ(app.surfaces.main.text_edit.focused, 20u);
  EXPECT_EQ(app.surfaces.main.scroll_offsets[5], (std::pair<float, float>{0, 190}));
  EXPECT_TRUE(app.surfaces.main.needs_redraw);
  // The offscreen label's top of −30 moves the offset from 190 to 160; clicking a text item sends
  // nothing.
  app.a11y.sink->send({A11yAction::ScrollIntoView, a11y_node_id(0, A11yNodeKind::Item, 0)});
  app.a11y.sink->send({A11yAction::Click, a11y_node_id(0, A11yNodeKind::Item, 0)});
  carry_out_accessibility_actions(app);
  EXPECT_EQ(app.surfaces.main.scroll_offsets[5], (std::pair<float, float>{0, 160}));
  EXPECT_TRUE(app.pending.empty());
}

}  // namespace
}  // namespace fenra
