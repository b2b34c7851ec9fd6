/*
 * Exercises input dispatch as it turns motion outcomes and release effects into surface
 * bookkeeping: which surfaces get dirty or redraw flags, which messages are queued, where an
 * overlay sits in the main window, and how press state resets. Each case builds a fresh Fixture,
 * registers overlay 1 where it is read, applies one call and snapshots the result. The last group
 * checks a new surface record's defaults. It also checks that looking up an unregistered overlay
 * aborts in surface() and surface_mut() but yields null from find_surface().
 */
#include <gtest/gtest.h>

#include "input/dispatch/outcomes.h"
#include "surfaces/surface_access.h"
#include "input/pointer/pointer.h"
#include "input_fixture.h"

namespace fenra {
namespace {

using namespace testing_input;

// Holds five observable effects of one dispatch call. The defaulted == lets a single EXPECT_EQ
// compare them all, with the case name saying which case failed.
struct Flags {
  bool main_dirty, overlays_dirty, main_marked, overlay_marked;
  std::size_t queued;
  bool operator==(const Flags&) const = default;
};

// Reads overlay 1 through at(), so that overlay must already be registered, as every caller does
// with add_overlay(1, ...). The queued field counts messages left in app.pending.
Flags flags_of(Fixture& f) {
  return {f.app.surfaces.main_dirty, f.app.own_overlays.dirty, f.app.surfaces.main.needs_redraw,
          f.app.surfaces.overlays.at(OverlayId{1}).needs_redraw, f.app.pending.size()};
}

TEST(Dispatch, MotionOutcomesMarkTheRightSurfaces) {
  struct Case {
    const char* name;
    MotionOutcome outcome;
    bool on_overlay;
    Flags expected;
  };
  // Across these cases, an empty outcome touches nothing, and a drag or a horizontal edge swipe
  // marks everything. A message or a scroll marks only the surface it came from. A pull or a
  // vertical swipe marks the overlays even when it comes from the main window.
  std::vector<Case> cases{
      {"nothing", {}, false, {false, false, false, false, 0}},
      {"drag moved", {MotionOutcome::DragMoved{1, 2}}, true, {true, true, true, true, 0}},
      {"message", {MotionOutcome::MessageOut{msg("m")}}, false, {false, false, true, false, 1}},
      {"message without a message still redraws",
       {MotionOutcome::MessageOut{}},
       true,
       {false, false, false, true, 0}},
      {"scrolled", {MotionOutcome::Scrolled{}}, false, {false, false, true, false, 0}},
      {"pull", {MotionOutcome::Pull{0.3f}}, false, {false, true, false, true, 0}},
      {"horizontal edge swipe on the main window",
       {MotionOutcome::EdgeSwipe{0, 0, 0, 0, 1, 0.2f}},
       false,
       {true, true, true, true, 0}},
      {"vertical edge swipe",
       {MotionOutcome::EdgeSwipe{1, 0.2f, 0, 0, 0, 0}},
       false,
       {false, true, false, true, 0}},
  };
  for (auto& c : cases) {
    Fixture f;
    f.add_overlay(1, 100, 100);
    apply_motion_outcome(f.app.input_context,
                         c.on_overlay ? SurfaceId::overlay(OverlayId{1}) : SurfaceId::main(),
                         c.outcome);
    EXPECT_EQ(flags_of(f), c.expected) << c.name;
  }
}

TEST(Dispatch, ReleaseEffectsSetDirtyFlagsAndQueueMessages) {
  struct Case {
    const char* name;
    std::vector<ReleaseEffect> effects;
    Flags expected;
  };
  std::vector<Case> cases{
      {"tap outside after a cancelled swipe",
       {{ReleaseEffect::VerticalSwipeCancelled{}}, {ReleaseEffect::TapOutside{}}},
       {true, true, false, false, 0}},
      {"swipe left refreshes the main view",
       {{ReleaseEffect::SwipeLeft{}}},
       {true, true, true, false, 0}},
      {"swipe up refreshes everything", {{ReleaseEffect::SwipeUp{}}}, {true, true, true, true, 0}},
      {"pull released", {{ReleaseEffect::PullReleased{true}}}, {true, true, true, true, 0}},
      {"drag ended", {{ReleaseEffect::DragEnded{3, 4}}}, {true, true, true, true, 0}},
      {"messages in order",
       {{ReleaseEffect::MessageOut{msg("a")}}, {ReleaseEffect::MessageOut{msg("b")}}},
       {false, false, false, false, 2}},
  };
  // Both surfaces start with a frame pending and the overlay mid-drag. So a case that marks the
  // main view must also clear main's frame_pending, which is checked just below.
  for (auto& c : cases) {
    Fixture f;
    f.add_overlay(1, 100, 100).frame_pending = true;
    f.app.surfaces.main.frame_pending = true;
    f.app.surfaces.overlays.at(OverlayId{1}).press.drag_active = true;
    apply_release_effects(f.app.input_context, SurfaceId::main(), c.effects);
    EXPECT_EQ(flags_of(f), c.expected) << c.name;
    if (c.expected.main_marked) {
      EXPECT_FALSE(f.app.surfaces.main.frame_pending) << c.name;
    }
  }
  // Separately, DragEnded reported on the main window ends a drag held by an overlay, leaving
  // any_drag with none.
  Fixture f;
  f.add_overlay(1, 100, 100).press.drag_active = true;
  apply_release_effects(f.app.input_context, SurfaceId::main(), {{ReleaseEffect::DragEnded{0, 0}}});
  EXPECT_FALSE(any_drag(f.app.surfaces));
}

TEST(Dispatch, OverlayOffsetPlacesTheOverlayInTheMainWindow) {
  struct Case {
    std::uint8_t mode;
    bool x_zero, x_flush, y_flush;
    std::pair<float, float> expected;
  };
  // Each flag moves only its own axis. x_zero sends x from 350 to 0, y_flush sends y from 300 to
  // 600, and x_flush sends x to 700, while the other axis keeps its mode 0 value.
  for (auto c : std::vector<Case>{{0, false, false, false, {350, 300}},
                                  {1, false, false, false, {350, 0}},
                                  {0, true, false, true, {0, 600}},
                                  {0, false, true, false, {700, 300}},
                                  {2, false, false, false, {0, 0}}}) {
    Fixture f;
    auto& o = f.add_overlay(1, 300, 200);
    o.placement_mode = c.mode;
    o.placement_x_zero = c.x_zero;
    o.placement_x_flush = c.x_flush;
    o.placement_y_flush = c.y_flush;
    EXPECT_EQ(overlay_offset(f.app.surfaces, SurfaceId::overlay(OverlayId{1})), c.expected);
  }
  // The main surface and an overlay id never registered both give (0, 0) here, instead of aborting
  // as surface() does further down.
  Fixture f;
  EXPECT_EQ(overlay_offset(f.app.surfaces, SurfaceId::main()), (std::pair<float, float>{0, 0}));
  EXPECT_EQ(overlay_offset(f.app.surfaces, SurfaceId::overlay(OverlayId{5})),
            (std::pair<float, float>{0, 0}));
}

TEST(Dispatch, EveryInteractionKindTapsWithItsOwnMessage) {
  auto kinds = std::vector<std::pair<Interaction, std::vector<std::string>>>{
      {tap("tap"), {"tap"}},
      {Interaction{Interaction::Switch{msg("switch"), true}}, {"switch"}},
      {Interaction{Interaction::Checkbox{msg("check"), false}}, {"check"}},
      {Interaction{Interaction::RadioButton{msg("radio"), false}}, {"radio"}},
      {Interaction{Interaction::ListItem{msg("row")}}, {"row"}},
      {Interaction{Interaction::WindowControl{msg("close")}}, {"close"}},
      {Interaction{Interaction::None{}}, {}},
      {field("x"), {}},
  };
  for (auto& [interaction, expected] : kinds) {
    Fixture f;
    f.app.surfaces.main.hit_regions = {region(1, {0, 0, 100, 100}, interaction)};
    // Moves to the centre of the 100 by 100 region, then presses and releases with serials 1 and
    // 2. None and a text field queue nothing, yet every kind leaves main needing a redraw.
    pointer_frame(f.app.input_context,
                  {{SurfaceId::main(), PointerEvent::Motion{50, 50}},
                   {SurfaceId::main(), PointerEvent::Button{1, kButtonLeft, true}},
                   {SurfaceId::main(), PointerEvent::Button{2, kButtonLeft, false}}});
    EXPECT_EQ(f.drain(), expected);
    EXPECT_TRUE(f.app.surfaces.main.needs_redraw);
  }
}

TEST(Dispatch, ResetReturnsThePressToIdleButKeepsTheScrollTarget) {
  SurfaceState s;
  s.press.pressed = 3;
  s.press.scroll_target = 9;
  s.press.scroll_kind = 0;
  s.press.scrollables = {{9, 0}};
  s.primary_touch = 1;
  s.touch_points[2] = {1, 1};
  // The gesture state is cleared, and scroll_kind returns to kNoScrollTarget, but scroll_target
  // keeps its value of 9.
  reset_press_state(s);
  EXPECT_FALSE(s.press.pressed);
  EXPECT_EQ(s.press.scroll_kind, kNoScrollTarget);
  EXPECT_EQ(s.press.scroll_target, 9u);
  EXPECT_TRUE(s.press.scrollables.empty());
  EXPECT_FALSE(s.primary_touch);
  EXPECT_TRUE(s.touch_points.empty());
}

}  // namespace
}  // namespace fenra

namespace fenra {
namespace {

using namespace testing_input;

TEST(SurfaceRecord, AFreshRecordStartsUndrawnAndIdle) {
  auto before = std::chrono::steady_clock::now();
  SurfaceState s(SurfaceRole{}, "", 0);
  auto after = std::chrono::steady_clock::now();
  EXPECT_FALSE(s.configured);
  EXPECT_FALSE(s.needs_redraw);
  EXPECT_TRUE(s.full_damage);
  EXPECT_FALSE(s.frame_pending);
  EXPECT_EQ(s.width, 0u);
  EXPECT_EQ(s.height, 0u);
  EXPECT_EQ(s.buffer_scale, 1);
  EXPECT_EQ(s.placement_mode, 2);
  EXPECT_EQ(s.press.scroll_kind, kNoScrollTarget);
  EXPECT_EQ(s.press.axis_lock, kAxisUndecided);
  EXPECT_FALSE(s.text_edit.focused);
  EXPECT_FALSE(s.context_menu);
  // Together these two bounds require last_frame to be set about 100 ms before the moment the
  // record was built.
  EXPECT_GE(s.last_frame, before - std::chrono::milliseconds(100));
  EXPECT_LE(s.last_frame, after - std::chrono::milliseconds(100));
}

TEST(SurfaceRecordDeathTest, LookingUpAnOverlayThatIsNotRegisteredStops) {
  Fixture f;
  EXPECT_EQ(&surface(f.app.surfaces, SurfaceId::main()), &f.app.surfaces.main);
  // The death patterns are regexes, hence the escaped parentheses. find_surface is the lookup that
  // does not abort: it returns nullptr for the same missing overlay.
  EXPECT_DEATH(surface(f.app.surfaces, SurfaceId::overlay(OverlayId{3})),
               "surface\\(\\): overlay not registered");
  EXPECT_DEATH(surface_mut(f.app.surfaces, SurfaceId::overlay(OverlayId{3})),
               "surface_mut\\(\\): overlay not registered");
  EXPECT_EQ(find_surface(f.app.surfaces, SurfaceId::overlay(OverlayId{3})), nullptr);
}

}  // namespace
}  // namespace fenra
