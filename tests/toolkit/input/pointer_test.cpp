/*
 * Drives the pointer handler through whole frames of motion, button and axis events against a
 * fixture app, then checks the resulting state. Covered areas are window frame hit-testing, the
 * close button, scrolling, hover redraws with delayed tooltips, right-click menus, disabled
 * regions and how serials are recorded. Some tests also cover events or cursor updates aimed at an
 * overlay that has already been erased, which must fall back to the main window. The helpers at,
 * left and right build main-surface events; the first field of a Button event is its serial, as
 * the serial test shows.
 */
#include "input/pointer/pointer.h"

#include <gtest/gtest.h>

#include "input/pointer/cursor_shape.h"
#include "input/serials.h"
#include "input_fixture.h"

namespace fenra {
namespace {

using namespace testing_input;

PointerEvent at(double x, double y) {
  return {SurfaceId::main(), PointerEvent::Motion{x, y}};
}
PointerEvent left(bool pressed) {
  return {SurfaceId::main(), PointerEvent::Button{3, kButtonLeft, pressed}};
}
PointerEvent right() {
  return {SurfaceId::main(), PointerEvent::Button{4, kButtonRight, true}};
}

// The window_frame_action checks run on a bare SurfaceState, not a fixture.
TEST(Pointer, FrameEdgesTitleBarAndCloseButton) {
  struct Case {
    const char* name;
    float x, y;
    std::size_t action;  // FrameAction variant index
    std::uint32_t edge;
  };
  SurfaceState s;
  s.width = 1000;
  s.height = 800;
  s.top_inset = 36;
  s.close_x = 950;
  s.close_y = 4;
  s.close_w = 28;
  s.close_h = 28;
  // With width 1000, height 800, a 36-pixel title bar and a 28x28 close box at (950, 4): (960, 10)
  // falls inside the box and gives action 1, (500, 20) lies in the bar away from any edge and
  // gives 2, while (500, 2) and (3, 400) are close enough to an edge to resize.
  for (auto c : std::vector<Case>{{"left border", 3, 400, 3, 4},
                                  {"bottom right corner", 998, 798, 3, 10},
                                  {"title bar", 500, 20, 2, 0},
                                  {"title bar top edge", 500, 2, 3, 1},
                                  {"close button", 960, 10, 1, 0},
                                  {"content", 500, 400, 0, 0}}) {
    auto a = window_frame_action(s, true, c.x, c.y);
    EXPECT_EQ(a.v.index(), c.action) << c.name;
    // The edge is compared only when the action holds a Resize; the other actions carry no edge.
    if (auto* r = std::get_if<FrameAction::Resize>(&a.v)) {
      EXPECT_EQ(r->edge, c.edge) << c.name;
    }
  }
  // An overlay's title bar swallows presses outside its close button.
  EXPECT_EQ(window_frame_action(s, false, 500, 20).v.index(), 4u);
  EXPECT_EQ(window_frame_action(s, false, 3, 400).v.index(), 0u);
}

TEST(Pointer, TheCloseButtonAsksTheLoopToExit) {
  Fixture f;
  f.app.surfaces.main.top_inset = 36;
  f.app.surfaces.main.close_x = 950;
  f.app.surfaces.main.close_w = 30;
  f.app.surfaces.main.close_h = 30;
  // Motion and press arrive in one frame; (960, 10) lies inside the 30-pixel close box starting at
  // x=950, and the press alone, with no release, sets the exit flag.
  pointer_frame(f.app.input_context, {at(960, 10), left(true)});
  EXPECT_TRUE(f.app.exit);
}

TEST(Pointer, WheelAndTouchpadScrollTheAreaUnderThePointer) {
  struct Case {
    ScrollAxis axis;
    std::optional<std::uint32_t> source;
    double h, v;
    std::pair<float, float> start, expected;
  };
  // For Vertical regions, wheel source 0 scales one step to 10 pixels and source 1 moves 1:1.
  // Going up by 10 from 5 stops at 0 instead of -5. A vertical step over a Horizontal-only region
  // moves x by 10, and with no source both deltas apply unscaled: (2, 3) gives (2, 3).
  for (auto c : std::vector<Case>{{ScrollAxis::Vertical, 0, 0, 1.0, {0, 0}, {0, 10}},
                                  {ScrollAxis::Vertical, 1, 0, 1.0, {0, 0}, {0, 1}},
                                  {ScrollAxis::Vertical, 0, 0, -1.0, {0, 5}, {0, 0}},
                                  {ScrollAxis::Horizontal, 0, 0, 1.0, {0, 0}, {10, 0}},
                                  {ScrollAxis::Both, {}, 2.0, 3.0, {0, 0}, {2, 3}}}) {
    Fixture f;
    f.app.surfaces.main.scroll_regions = {ScrollRegion{{0, 0, 500, 500}, 8, c.axis}};
    f.app.surfaces.main.scroll_offsets[8] = c.start;
    pointer_frame(f.app.input_context,
                  {at(100, 100), {SurfaceId::main(), PointerEvent::Axis{c.h, c.v, c.source}}});
    EXPECT_EQ(f.app.surfaces.main.scroll_offsets[8], c.expected);
    // Scrolling inside a region redraws only the main surface in full, without marking the whole
    // main view dirty.
    EXPECT_TRUE(f.app.surfaces.main.needs_redraw && f.app.surfaces.main.full_damage);
    EXPECT_FALSE(f.app.surfaces.main_dirty);
  }
  // With no scroll regions the axis event has no area to move, so the main view and own overlays
  // are marked dirty instead.
  Fixture f;  // outside every area the whole view is refreshed
  pointer_frame(f.app.input_context,
                {at(100, 100), {SurfaceId::main(), PointerEvent::Axis{0, 1, 0}}});
  EXPECT_TRUE(f.app.surfaces.main_dirty && f.app.own_overlays.dirty);
}

TEST(Pointer, HoverRedrawsExceptBetweenSlidersAndDelaysTooltips) {
  Fixture f;
  auto tipped = region(1, {0, 0, 100, 100}, tap("a"));
  tipped.tooltip = "Help";
  f.app.surfaces.main.hit_regions = {tipped, region(2, {200, 0, 100, 100}, slider()),
                                     region(3, {400, 0, 100, 100}, slider())};
  pointer_frame(f.app.input_context, {at(50, 50)});
  EXPECT_TRUE(f.app.surfaces.main.needs_redraw);
  ASSERT_TRUE(f.app.own_overlays.pending_tooltip);
  // Hovering a region with a tooltip schedules it 600 ms ahead on the fixture clock.
  EXPECT_EQ(f.app.own_overlays.pending_tooltip->show_at, f.clock + std::chrono::milliseconds(600));
  f.advance(100);
  pointer_frame(f.app.input_context, {at(60, 50)});  // same widget: the deadline stays
  // After 100 ms and a move within the same region, the deadline is not reset; it stays 500 ms
  // after the advanced clock.
  EXPECT_EQ(f.app.own_overlays.pending_tooltip->show_at, f.clock + std::chrono::milliseconds(500));

  pointer_frame(f.app.input_context, {at(250, 50)});
  // Entering a region without a tooltip cancels the pending one.
  EXPECT_FALSE(f.app.own_overlays.pending_tooltip);
  f.app.surfaces.main.needs_redraw = false;
  pointer_frame(f.app.input_context, {at(450, 50)});  // slider to slider
  pointer_frame(f.app.input_context, {at(600, 50)});  // slider to nothing
  // Moves between two sliders, and from a slider onto empty space, cause no redraw.
  EXPECT_FALSE(f.app.surfaces.main.needs_redraw);
  pointer_frame(f.app.input_context, {at(50, 50)});
  EXPECT_TRUE(f.app.surfaces.main.needs_redraw);
}

TEST(Pointer, RightClickSendsTheLongPressOrOpensTheFieldMenu) {
  Fixture f;
  f.app.surfaces.main.hit_regions = {region(1, {0, 0, 100, 100}, tap("tap", "menu")),
                                     region(2, {0, 200, 300, 48}, field("text"))};
  // A right click on a tap region sends its long-press message ("menu") instead of its tap
  // message.
  pointer_frame(f.app.input_context, {at(50, 50), right()});
  EXPECT_EQ(f.drain(), std::vector<std::string>{"menu"});
  pointer_frame(f.app.input_context, {at(50, 220), right()});
  // A right click on a field focuses it and opens the context menu for that field's id.
  EXPECT_EQ(f.app.surfaces.main.text_edit.focused, 2u);
  ASSERT_TRUE(f.app.surfaces.main.context_menu);
  EXPECT_EQ(f.app.surfaces.main.context_menu->field, 2u);
  pointer_frame(f.app.input_context, {at(600, 600), right()});  // elsewhere: closes it
  EXPECT_FALSE(f.app.surfaces.main.context_menu);
}

TEST(Pointer, AButtonInADisabledContainerTakesNoClickAndShieldsWhatLiesBeneath) {
  Fixture f;
  auto off = region(2, {100, 100, 200, 60}, tap("disabled"));
  off.disabled = true;
  f.app.surfaces.main.hit_regions = {region(1, {0, 0, 400, 400}, tap("below")), off};
  // (150, 120) lies in both regions, yet neither the disabled button's message nor the one below
  // is sent.
  pointer_frame(f.app.input_context, {at(150, 120), left(true)});
  pointer_frame(f.app.input_context, {left(false)});
  EXPECT_TRUE(f.drain().empty());
  pointer_frame(f.app.input_context, {at(20, 20), left(true)});
  pointer_frame(f.app.input_context, {left(false)});
  EXPECT_EQ(f.drain(), std::vector<std::string>{"below"});
}

TEST(Pointer, ButtonPressesKeepTheirSerialForLaterRequests) {
  Fixture f;
  pointer_frame(f.app.input_context,
                {at(5, 5), {SurfaceId::main(), PointerEvent::Button{41, kButtonLeft, true}}});
  EXPECT_EQ(f.app.input.press_serials.pointer_press, 41u);
  EXPECT_EQ(f.app.input.press_serials.grab_press, 41u);
  EXPECT_EQ(f.app.input.serials.pointer_button, 41u);
  EXPECT_EQ(f.app.input.serials.latest, 41u);
}

TEST(Pointer, OtherButtonsAreIgnored) {
  Fixture f;
  f.app.surfaces.main.hit_regions = {region(1, {0, 0, 100, 100}, tap("tap"))};
  // A button code that is neither of the helpers' buttons, pressed and released over a tap region,
  // queues nothing and leaves the press state clear.
  pointer_frame(f.app.input_context, {at(50, 50),
                                      {SurfaceId::main(), PointerEvent::Button{1, 0x112, true}},
                                      {SurfaceId::main(), PointerEvent::Button{1, 0x112, false}}});
  EXPECT_TRUE(f.app.pending.empty());
  EXPECT_FALSE(f.app.surfaces.main.press.pressed);
}

TEST(Pointer, EventsOfAnOverlayThatHasGoneGoToTheMainWindow) {
  // The pointer was over an overlay that closed while its events were on their way.
  Fixture f;
  f.add_overlay(7, 200, 200);
  f.app.surfaces.main.hit_regions = {region(1, {0, 0, 100, 100}, tap("main"))};
  const SurfaceId gone = SurfaceId::overlay(OverlayId{7});
  f.app.surfaces.overlays.erase(OverlayId{7});
  // All three events name the erased overlay; they are delivered to the main surface, whose region
  // at (50, 50) sends "main", and pointer focus moves to main.
  pointer_frame(f.app.input_context, {{gone, PointerEvent::Motion{50, 50}},
                                      {gone, PointerEvent::Button{3, kButtonLeft, true}},
                                      {gone, PointerEvent::Button{3, kButtonLeft, false}}});
  EXPECT_EQ(f.app.input.pointer_focus, SurfaceId::main());
  EXPECT_EQ(f.drain(), std::vector<std::string>{"main"});
}

TEST(Pointer, SelectionsAreOfferedWithTheNewestInputSerialOfAnyKind) {
  struct Case {
    const char* name;
    std::vector<std::pair<SerialKind, std::uint32_t>> inputs;
    std::uint32_t serial;
  } cases[] = {
      {"no input yet", {}, 0},
      {"a key alone", {{SerialKind::Key, 12}}, 12},
      {"a key after a click", {{SerialKind::PointerButton, 5}, {SerialKind::Key, 12}}, 12},
      {"a click after a key", {{SerialKind::Key, 12}, {SerialKind::PointerButton, 15}}, 15},
      {"a touch last", {{SerialKind::Key, 12}, {SerialKind::Touch, 20}}, 20},
  };
  for (const auto& c : cases) {
    Fixture f;
    // Each record_serial stores one kind's serial; the selection serial is whichever was recorded
    // last, and 0 if nothing has been recorded yet.
    for (auto [kind, serial] : c.inputs) record_serial(f.app.input, kind, serial);
    EXPECT_EQ(selection_serial(f.app.input), c.serial) << c.name;
  }
}

TEST(Pointer, TheCursorOfAnOverlayThatHasGoneIsTheMainWindows) {
  Fixture f;
  f.add_overlay(4, 200, 100);
  const SurfaceId gone = SurfaceId::overlay(OverlayId{4});
  f.app.surfaces.overlays.erase(OverlayId{4});
  f.app.input.pointer_focus = gone;
  // The cursor update notices that the focused overlay no longer exists and moves pointer focus
  // back to the main window.
  update_cursor_shape(f.app.input, f.app.surfaces, gone);
  EXPECT_EQ(f.app.input.pointer_focus, SurfaceId::main());
}

}  // namespace
}  // namespace fenra
