/*
 * Tests touch input end to end. Each test builds a Fixture whose main surface or overlays carry
 * hit regions, feeds frames of TouchEvents through touch_frame on the app's input context, then
 * checks the drained messages and the touch state left on surfaces and input. The helpers down, up
 * and move build the three event kinds, with down defaulting to the main surface and serial 1. The
 * fixture's advance moves time forward for hold and double-tap timing.
 */
#include "input/touch/touch.h"

#include <gtest/gtest.h>

#include "software_render/software_canvas.h"
#include "run/run_loop.h"
#include "surfaces/configure.h"
#include "input/hold/hold.h"
#include "input_fixture.h"

namespace fenra {
namespace {

using namespace testing_input;

// A nullopt surface stands for a touch reported per output rather than on a surface.
TouchEvent down(std::int32_t id, double x, double y, std::optional<SurfaceId> s = SurfaceId::main(),
                std::uint32_t serial = 1) {
  return {TouchEvent::Down{id, s, x, y, serial}};
}
TouchEvent up(std::int32_t id) {
  return {TouchEvent::Up{id}};
}
TouchEvent move(std::int32_t id, double x, double y) {
  return {TouchEvent::Motion{id, x, y}};
}

TEST(Touch, TapsDoubleTapsAndSecondFingers) {
  struct Case {
    const char* name;
    std::vector<std::vector<TouchEvent>> frames;
    std::vector<std::string> messages;
  };
  // Region "a" spans x 0 to 100 and "b" spans 200 to 300. In the third case finger 2 lands at 250,
  // so the release happens outside "a" and no tap is sent.
  std::vector<Case> cases{
      {"tap", {{down(1, 50, 50)}, {up(1)}}, {"a"}},
      {"two quick taps on a button tap twice",
       {{down(1, 50, 50)}, {up(1)}, {down(2, 52, 50)}, {up(2)}},
       {"a", "a"}},
      {"lifting the first finger releases at the second finger's point",
       {{down(1, 50, 50)}, {down(2, 250, 50)}, {up(1)}, {up(2)}},
       {}},
      {"a second finger alone never taps",
       {{down(1, 400, 400)}, {down(2, 50, 50)}, {up(2)}, {up(1)}},
       {}},
      {"cancel drops the frame and the press",
       {{down(1, 50, 50)}, {{TouchEvent::Cancel{}}}, {up(1)}},
       {}},
      {"per-output touches start nothing",
       {{down(1, 50, 50, std::nullopt)}, {move(1, 51, 51)}, {up(1)}},
       {}},
  };
  // A fresh Fixture for each case keeps touch state from carrying over. Every touch record must be
  // empty afterwards, cancel included.
  for (auto& c : cases) {
    Fixture f;
    f.app.surfaces.main.hit_regions = {region(1, {0, 0, 100, 100}, tap("a")),
                                       region(2, {200, 0, 100, 100}, tap("b"))};
    for (auto& frame : c.frames) touch_frame(f.app.input_context, frame);
    EXPECT_EQ(f.drain(), c.messages) << c.name;
    EXPECT_FALSE(f.app.surfaces.main.primary_touch) << c.name;
    EXPECT_TRUE(f.app.surfaces.main.touch_points.empty()) << c.name;
    EXPECT_TRUE(f.app.input.touch_points.empty()) << c.name;
  }
}

TEST(Touch, TwoQuickTapsOnAFieldSelectAWord) {
  Fixture f;
  f.app.surfaces.main.canvas = std::make_shared<SoftwareCanvas>(32, 32);
  // Maps a touch x to a character position, truncated: x = 100 gives (100 - 0 - 20 + 5) / 10 =
  // 8.5, which becomes 8. The second tap at 102 also gives 8, inside "world" (6 to 11), which
  // becomes the selection.
  f.app.input.field_hit_test = [](const FieldHitQuery& q) {
    return static_cast<std::uint64_t>((q.x - q.rect.x - 20 + 5) / 10);
  };
  f.app.surfaces.main.hit_regions = {region(3, {0, 0, 400, 48}, field("hello world"))};
  touch_frame(f.app.input_context, {down(1, 100, 20, SurfaceId::main(), 30)});
  touch_frame(f.app.input_context, {up(1)});
  f.advance(200);
  touch_frame(f.app.input_context, {down(2, 102, 20, SurfaceId::main(), 31)});
  EXPECT_EQ(f.app.surfaces.main.text_edit.anchors[3], 6u);
  EXPECT_EQ(f.app.surfaces.main.text_edit.carets[3], 11u);
  // The second press's serial 31 is recorded both as the grab-press serial and as the touch
  // serial.
  EXPECT_EQ(f.app.input.press_serials.grab_press, 31u);
  EXPECT_EQ(f.app.input.serials.touch, 31u);
}

TEST(Touch, CancelInTheMiddleOfADragClearsEverySurface) {
  Fixture f;
  auto& ov = f.add_overlay(2, 200, 200);
  ov.hit_regions = {region(1, {0, 0, 100, 100}, tap("t", "", "drag"))};
  auto oid = SurfaceId::overlay(OverlayId{2});
  touch_frame(f.app.input_context, {down(5, 10, 10, oid)});
  f.advance(500);
  // After a 500 ms hold, the press on the "drag" region is promoted to a drag.
  drag_promote_on_hold(f.app.input_context);
  ASSERT_TRUE(ov.press.drag_active);
  f.drain();
  // The move and the cancel arrive in one frame. The cancel must undo the drag, so the later up
  // finds no touch and sends nothing.
  touch_frame(f.app.input_context, {move(5, 300, 300), {TouchEvent::Cancel{}}});
  EXPECT_FALSE(ov.press.drag_active);
  EXPECT_FALSE(ov.primary_touch);
  EXPECT_TRUE(f.app.input.touch_points.empty());
  touch_frame(f.app.input_context, {up(5)});
  EXPECT_TRUE(f.drain().empty());
}

TEST(Touch, ADragWhoseOverlayGoesContinuesInTheMainWindowWithItsFinger) {
  Fixture f;
  auto& ov = f.add_overlay(2, 200, 200);
  ov.hit_regions = {region(1, {0, 0, 100, 100}, tap("t", "", "drag"))};
  touch_frame(f.app.input_context, {down(5, 10, 10, SurfaceId::overlay(OverlayId{2}))});
  f.advance(500);
  drag_promote_on_hold(f.app.input_context);
  ASSERT_EQ(f.drain(), std::vector<std::string>{"drag"});
  // Removing the overlay hands its press to the main window, with the tap origin kept at the
  // overlay touch point.
  remove_overlay(f.app.surfaces, OverlayId{2});
  apply_surface_effects(f.app);
  EXPECT_EQ(f.app.surfaces.main.press.tap_origin, (Point{10, 10}));
  // Cleared so the next move alone can show that the drag marks the main window dirty.
  f.app.surfaces.main_dirty = false;
  touch_frame(f.app.input_context, {move(5, 300, 300)});
  EXPECT_TRUE(f.app.surfaces.main_dirty);  // the drag moved
  EXPECT_FLOAT_EQ(f.app.input.pointer_x, 300);
  touch_frame(f.app.input_context, {up(5)});
  EXPECT_FALSE(f.app.surfaces.main.press.drag_active);  // the finger's release ended it
  EXPECT_FALSE(f.app.surfaces.main.primary_touch);
  EXPECT_TRUE(f.drain().empty());
}

TEST(Touch, ATouchThatStartedOnAnOverlayStaysWithIt) {
  Fixture f;
  auto& ov = f.add_overlay(2, 200, 200);
  ov.hit_regions = {region(1, {0, 0, 100, 100}, tap("overlay"))};
  f.app.surfaces.main.hit_regions = {region(1, {0, 0, 1000, 800}, tap("main"))};
  touch_frame(f.app.input_context, {down(5, 10, 10, SurfaceId::overlay(OverlayId{2}))});
  touch_frame(f.app.input_context, {move(5, 12, 12)});
  touch_frame(f.app.input_context, {up(5)});
  EXPECT_EQ(f.drain(), std::vector<std::string>{"overlay"});
}

TEST(Touch, DraggingAListScrollsItAndDoesNotTap) {
  Fixture f;
  f.app.surfaces.main.hit_regions = {region(1, {0, 0, 1000, 60}, tap("row"))};
  f.app.surfaces.main.scroll_regions = {ScrollRegion{{0, 0, 1000, 800}, 9, ScrollAxis::Vertical}};
  f.app.surfaces.main.scroll_offsets[9] = {0, 0};
  touch_frame(f.app.input_context, {down(1, 500, 50)});
  // The finger travels from y = 50 to 10. That 40 px upward drag becomes a vertical offset of 40,
  // and the row's tap is suppressed.
  touch_frame(f.app.input_context, {move(1, 500, 30)});
  touch_frame(f.app.input_context, {move(1, 500, 10)});
  // Cleared before the release, so the final check shows the release itself asks for a redraw.
  f.app.surfaces.main.needs_redraw = false;
  touch_frame(f.app.input_context, {up(1)});
  EXPECT_EQ(f.app.surfaces.main.scroll_offsets[9], (std::pair<float, float>{0, 40}));
  EXPECT_TRUE(f.drain().empty());
  EXPECT_TRUE(f.app.surfaces.main.needs_redraw);
}

TEST(Touch, DraggingASliderReportsEachPositionAndTheRelease) {
  Fixture f;
  f.app.surfaces.main.hit_regions = {region(4, {0, 0, 100, 40}, slider())};
  // The slider is 100 wide: x = 50 reports 0.50, 75 reports 0.75, and 300 is clamped to 1.00. The
  // release is reported as -1.0.
  touch_frame(f.app.input_context, {down(1, 50, 20)});
  touch_frame(f.app.input_context, {move(1, 75, 20)});
  touch_frame(f.app.input_context, {move(1, 300, 20)});
  touch_frame(f.app.input_context, {up(1)});
  EXPECT_EQ(f.drain(),
            (std::vector<std::string>{"value:0.50", "value:0.75", "value:1.00", "value:-1.0"}));
}

TEST(Touch, ResetReportsWhetherStateWasLeftOver) {
  Fixture f;
  // Returns true only when touch state was left over, so a second reset right after reports
  // nothing.
  EXPECT_FALSE(reset_touch_state(f.app.input_context));
  touch_frame(f.app.input_context, {down(1, 10, 10)});
  EXPECT_TRUE(reset_touch_state(f.app.input_context));
  EXPECT_FALSE(reset_touch_state(f.app.input_context));
}

}  // namespace
}  // namespace fenra
