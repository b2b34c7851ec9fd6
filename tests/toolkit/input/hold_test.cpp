/*
 * Tests what a held or repeated press turns into. Pointer and touch events enter through
 * pointer_frame and touch_frame, and the fixture clock is moved by advance. drag_promote_on_hold
 * is called by hand to promote a held press. Queued messages are read back with drain, while
 * messages delivered straight to the app show up in the recorder's updates. HoldFixture swaps the
 * field hit test for a fake geometry, so caret offsets in the field tests can be worked out by
 * hand.
 */
#include "input/hold/hold.h"

#include <gtest/gtest.h>

#include "keyboard/key_rig.h"
#include "software_render/software_canvas.h"
#include "input/pointer/pointer.h"
#include "input/touch/touch.h"
#include "input_fixture.h"

namespace fenra {
namespace {

using namespace testing_input;

// A button event on the main surface, for the left button unless told otherwise.
PointerEvent button(bool pressed, std::uint32_t which = kButtonLeft) {
  return {SurfaceId::main(), PointerEvent::Button{7, which, pressed}};
}
PointerEvent motion(double x, double y, SurfaceId s = SurfaceId::main()) {
  return {s, PointerEvent::Motion{x, y}};
}

// A field geometry of 10 px per byte from the text's left edge, which sits 20 px inside the
// field; the reveal toggle is recorded so tests can see which layout the press used.
struct FakeGeometry {
  std::vector<bool> reveal_flags;
  // The callback captures this, so it records into this geometry only while the object stays where
  // it is; HoldFixture keeps it as a member for that reason.
  FieldHitTest install() {
    return [this](const FieldHitQuery& q) {
      reveal_flags.push_back(q.reveal_toggle);
      float left = q.rect.x + 20;
      // Adding 5 rounds to the nearest byte edge and the clamp keeps presses left of the text at
      // 0. For example, x 100 in a field at 0 gives (100 - 20 + 5) / 10 = 8.5, so 8; x 60 gives 4.
      return static_cast<std::uint64_t>(std::max(0.0f, (q.x - left + 5) / 10));
    };
  }
};

struct HoldFixture : Fixture {
  FakeGeometry geometry;
  HoldFixture() {
    app.surfaces.main.canvas = std::make_shared<SoftwareCanvas>(64, 64);
    app.input.field_hit_test = geometry.install();
  }
};

// At 499 ms the hold has not been reached; at 500 ms it sends the long press once, and a second
// promotion sends nothing. The release still sends "tap" in both cases.
TEST(Hold, APressHeldFiveHundredMillisecondsIsPromotedOnce) {
  struct Case {
    int held_ms;
    std::vector<std::string> at_hold;
    std::vector<std::string> at_release;
  };
  for (auto c : std::vector<Case>{{499, {}, {"tap"}}, {500, {"long"}, {"tap"}}}) {
    Fixture f;
    f.app.surfaces.main.hit_regions = {region(1, {0, 100, 200, 60}, tap("tap", "long"))};
    pointer_frame(f.app.input_context, {motion(50, 120), button(true)});
    f.advance(c.held_ms);
    drag_promote_on_hold(f.app.input_context);
    EXPECT_EQ(f.drain(), c.at_hold) << c.held_ms;
    drag_promote_on_hold(f.app.input_context);
    EXPECT_TRUE(f.drain().empty());
    pointer_frame(f.app.input_context, {button(false)});
    EXPECT_EQ(f.drain(), c.at_release) << c.held_ms;
  }
}

// The overlay press is promoted to a long press and then a drag, in that order, and a single drag
// point is recorded in main-surface coordinates.
TEST(Hold, LongPressComesBeforeTheDragAndOneStartPointIsRecorded) {
  Fixture f;
  f.add_overlay(4, 300, 200).placement_mode = 0;
  auto& ov = f.app.surfaces.overlays[OverlayId{4}];
  ov.hit_regions = {region(1, {0, 0, 100, 100}, tap("tap", "long", "drag"))};
  pointer_frame(f.app.input_context,
                {motion(10, 20, SurfaceId::overlay(OverlayId{4})),
                 {SurfaceId::overlay(OverlayId{4}), PointerEvent::Button{1, kButtonLeft, true}}});
  f.advance(500);
  drag_promote_on_hold(f.app.input_context);
  EXPECT_EQ(f.drain(), (std::vector<std::string>{"long", "drag"}));
  ASSERT_EQ(f.app.input.drag_points.size(), 1u);
  // 360,320 is the press at 10,20 shifted by 350,300: (1000 - 300) / 2 and (800 - 200) / 2 for
  // this 300 x 200 overlay on the 1000 x 800 main surface.
  EXPECT_EQ(f.app.input.drag_points[0], (std::pair<float, float>{360, 320}));
  EXPECT_TRUE(ov.press.drag_active);
  // The fixture clears both flags at construction, so these were set by starting the drag.
  EXPECT_TRUE(f.app.surfaces.main_dirty && f.app.own_overlays.dirty);
  // The release ends the drag and sends no tap.
  pointer_frame(f.app.input_context,
                {{SurfaceId::overlay(OverlayId{4}), PointerEvent::Button{2, kButtonLeft, false}}});
  EXPECT_TRUE(f.drain().empty());
  EXPECT_FALSE(ov.press.drag_active);
}

// A 24 px move leaves the press alone and 25 px starts the drag. The drag message reaches the
// app's update directly, so the test counts the recorder's updates instead of draining the queue.
TEST(Hold, PointerMovedMoreThanTwentyFourPixelsStartsTheDragAtOnce) {
  for (auto [distance, started] : std::vector<std::pair<double, bool>>{{24, false}, {25, true}}) {
    Fixture f;
    f.app.surfaces.main.hit_regions = {region(1, {0, 0, 200, 200}, tap("tap", "", "drag"))};
    pointer_frame(f.app.input_context, {motion(50, 50), button(true), motion(50 + distance, 50)});
    EXPECT_EQ(f.recorder->updates.size(), started ? 1u : 0u) << distance;
    EXPECT_EQ(f.app.surfaces.main.press.drag_active, started);
  }
}

TEST(Hold, AHeldTouchOnATextFieldPlacesTheCaretThenOpensTheMenu) {
  HoldFixture f;
  f.app.surfaces.main.hit_regions = {region(3, {0, 0, 400, 48}, field("hello world"))};
  // The touch at x 60 maps to byte (60 - 20 + 5) / 10 = 4 in the fake geometry, and the caret goes
  // there at touch down.
  touch_frame(f.app.input_context, {{TouchEvent::Down{1, SurfaceId::main(), 60, 20, 9}}});
  EXPECT_EQ(f.app.surfaces.main.text_edit.carets[3], 4u);
  f.advance(500);
  drag_promote_on_hold(f.app.input_context);
  ASSERT_TRUE(f.app.surfaces.main.context_menu);
  EXPECT_EQ(f.app.surfaces.main.context_menu->position, (Point{60, 20}));
  EXPECT_EQ(f.app.surfaces.main.context_menu->caret, 4u);
  touch_frame(f.app.input_context, {{TouchEvent::Up{1}}});
  // The menu opened during the hold, so lifting the finger sends no message.
  EXPECT_TRUE(f.drain().empty());
}

// The 180 x 176 menu is kept 4 px inside the surface edges: at 990,790 it is placed at 1000 - 180
// - 4 = 816 and 800 - 176 - 4 = 620, and at 0,0 it is placed at 4,4.
TEST(Hold, TheContextMenuIsKeptInsideTheSurface) {
  for (auto [at, placed] :
       std::vector<std::pair<Point, Point>>{{{990, 790}, {816, 620}}, {{0, 0}, {4, 4}}}) {
    Fixture f;
    f.app.surfaces.main.hit_regions = {region(3, {0, 0, 1000, 800}, field("abc"))};
    open_context_menu(f.app.input_context, SurfaceId::main(), 3, at.first, at.second);
    EXPECT_EQ(f.app.surfaces.main.context_menu->position, placed);
    EXPECT_EQ(f.app.surfaces.main.context_menu->size, (Point{180, 176}));
  }
}

// A second press counts as double only within 400 ms and 6 px of the first; 401 ms or 7 px does
// not count. After a double, the next press counts as a first again.
TEST(Hold, DoublePressesNeedFourHundredMillisecondsAndSixPixels) {
  struct Case {
    int gap_ms;
    float dx;
    bool second_is_double;
  };
  for (auto c : std::vector<Case>{{400, 6, true}, {401, 0, false}, {100, 7, false}}) {
    Fixture f;
    EXPECT_FALSE(register_click(f.app.input_context, 10, 10));
    f.advance(c.gap_ms);
    EXPECT_EQ(register_click(f.app.input_context, 10 + c.dx, 10), c.second_is_double) << c.gap_ms;
  }
  Fixture f;  // a third quick press starts a new pair
  register_click(f.app.input_context, 0, 0);
  EXPECT_TRUE(register_click(f.app.input_context, 0, 0));
  EXPECT_FALSE(register_click(f.app.input_context, 0, 0));
}

// x 100 maps to byte 8 of "hello world". A second click 400 ms later selects the word there, bytes
// 6 to 11. A third click within 100 ms places the caret at 8 again. Dragging to x 50 (byte 3)
// moves the caret and keeps the anchor at 8.
TEST(Hold, ClicksOnAFieldPlaceTheCaretOrSelectAWord) {
  HoldFixture f;
  f.app.surfaces.main.hit_regions = {region(3, {0, 0, 400, 48}, field("hello world"))};
  auto& st = f.app.surfaces.main.text_edit;
  pointer_frame(f.app.input_context, {motion(100, 20), button(true), button(false)});  // offset 8
  EXPECT_EQ(st.carets[3], 8u);
  EXPECT_EQ(st.anchors[3], 8u);
  f.advance(400);
  pointer_frame(f.app.input_context, {button(true), button(false)});
  EXPECT_EQ(st.anchors[3], 6u);
  EXPECT_EQ(st.carets[3], 11u);
  f.advance(100);
  pointer_frame(f.app.input_context, {button(true)});  // a third click places the caret again
  EXPECT_EQ(st.carets[3], 8u);
  pointer_frame(f.app.input_context,
                {motion(50, 20), button(false)});  // dragging extends the selection
  EXPECT_EQ(st.carets[3], 3u);
  EXPECT_EQ(st.anchors[3], 8u);
}

// With select_all_on_focus, the click leaves the caret at the end of the text and the anchor at 0
// instead of placing the caret at the press.
TEST(Hold, PressesOnACaretToEndFieldMoveNothing) {
  HoldFixture f;
  f.app.surfaces.main.hit_regions = {region(3, {0, 0, 400, 48}, field("hello", true))};
  pointer_frame(f.app.input_context, {motion(40, 20), button(true), button(false)});
  auto& st = f.app.surfaces.main.text_edit;
  EXPECT_EQ(st.carets[3], kEndOfText);  // as focusing left it
  EXPECT_EQ(st.anchors[3], 0u);
}

TEST(Hold, FieldsWithARevealToggleHitTestTheNarrowedLayout) {
  // Press, double press and drag selection all ask the geometry with the toggle's layout.
  HoldFixture f;
  f.app.surfaces.main.hit_regions = {region(3, {0, 0, 400, 48}, field("secret", false, "reveal"))};
  pointer_frame(f.app.input_context, {motion(60, 20), button(true), button(false)});
  pointer_frame(f.app.input_context, {button(true), motion(80, 20), button(false)});
  // Three queries: the first press, the second press, and the drag motion.
  ASSERT_EQ(f.geometry.reveal_flags.size(), 3u);
  for (bool flag : f.geometry.reveal_flags) EXPECT_TRUE(flag);
}

// Bullets are hit-tested only for a password whose text is hidden; a revealed password, single or
// multi-line, uses its plain text.
TEST(Hold, PasswordFieldsHitTestBulletsOnlyWhileTheirTextIsHidden) {
  struct Case {
    const char* name;
    bool password, toggle, revealed, multiline;
    bool masked;
  } cases[] = {
      {"plain", false, false, false, false, false},
      {"password", true, false, false, false, true},
      {"hidden behind its toggle", true, true, false, false, true},
      {"revealed", true, true, true, false, false},
      {"revealed multi-line", true, true, true, true, false},
  };
  for (const auto& c : cases) {
    HoldFixture f;
    Element::TextField field;
    field.text = "iiiiWWWW";
    field.password = c.password;
    field.multiline = c.multiline;
    field.revealed = c.revealed;
    if (c.toggle) field.reveal_message = Message::of(std::string("reveal"));
    Element::Column column;
    column.children.emplace_back(std::move(field));
    test::draw_frame(f.app.surfaces.main, Element(std::move(column)), 400, 300);
    const HitRegion* drawn = nullptr;
    for (const auto& r : f.app.surfaces.main.hit_regions)
      if (std::holds_alternative<Interaction::TextEdit>(r.interaction.kind)) drawn = &r;
    ASSERT_TRUE(drawn) << c.name;
    std::vector<bool> masked;
    // Installed after drawing so only the presses below are recorded; returning 0 keeps every
    // query on the same byte.
    f.app.input.field_hit_test = [&](const FieldHitQuery& q) {
      masked.push_back(q.masked);
      return std::uint64_t{0};
    };
    const float x = drawn->rect.x + 10, y = drawn->rect.y + drawn->rect.height / 2;
    // A press, a double press and a drag: each asks with the drawn look.
    pointer_frame(f.app.input_context, {motion(x, y), button(true), button(false)});
    pointer_frame(f.app.input_context, {button(true), motion(x + 12, y), button(false)});
    ASSERT_GE(masked.size(), 3u) << c.name;
    for (bool m : masked) EXPECT_EQ(m, c.masked) << c.name;
  }
}

}  // namespace
}  // namespace fenra
