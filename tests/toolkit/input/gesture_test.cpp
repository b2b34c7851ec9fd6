/*
 * Tests the gesture classifier against hand-built hit regions and scroll areas. begin_press
 * records a press in a PressState, and each classify_motion call returns one MotionOutcome while
 * updating that state and the scroll offsets. classify_release then returns the release's effects
 * and clears the press. The parameterised table runs press, motion and release paths and compares
 * variant indices with the Last and Eff enums. The tests that follow each cover one rule: the hold
 * clock, pull progress, picking an axis, slider values, drags, and slider_position on a drawn
 * frame.
 */
#include "input/gesture/gesture.h"

#include <gtest/gtest.h>

#include "keyboard/key_rig.h"
#include "input_fixture.h"

namespace fenra {
namespace {

using namespace testing_input;

struct Pt {
  float x, y;
};

// The order must match MotionOutcome's variant, because the test compares the variant index with
// these values: Pull is 4 and DragMoved is 1, as the standalone tests below expect.
enum class Last { Nothing, DragMoved, Message, Scrolled, Pull, EdgeSwipe };
// Release effect kinds, in the order of their variant.
enum Eff {
  DragEnded,
  SwipeLeft,
  SwipeRight,
  SwipeUp,
  SwipeDown,
  PullReleased,
  HCancel,
  VCancel,
  Msg,
  TapOutside
};

// path must hold at least two points, since the first is always pressed and the last released;
// with exactly two no motion is classified, so the expected last motion is the default outcome,
// Nothing.
struct GestureCase {
  const char* name;
  std::vector<HitRegion> regions;
  std::vector<ScrollRegion> areas;
  std::vector<Pt> path;  // press, motions, release point
  bool from_pointer;
  Last last_motion;
  // Eff values stored as ints so they compare directly with the release effects' variant indices.
  std::vector<int> effects;
  std::vector<std::string> messages;  // of the release's Message effects
};

// Takes key, rect and axis in that order and places them into the ScrollRegion aggregate in its
// own field order.
ScrollRegion area(std::uint64_t key, Rect r, ScrollAxis axis) {
  return ScrollRegion{r, key, axis};
}

// GoogleTest prints a failing parameter through this overload, so a case shows as its name rather
// than as raw bytes.
void PrintTo(const GestureCase& c, std::ostream* os) {
  *os << c.name;
}

// The button spans x 100 to 300 and y 100 to 160, and the list covers the whole 1000 x 800 screen.
// Distances in the cases come from the path: 150,130 to 150,120 is 10 px in the list and scrolls,
// while 8 px stays a tap. A swipe up from 700 to 210 covers 490 of 800 px (61 %). The swipe down
// covers 130 px (16 %), while 50 px vertically or 100 px horizontally only cancels.
std::vector<GestureCase> cases() {
  auto button = region(1, {100, 100, 200, 60}, tap("tap", "long", "drag"));
  auto list = area(50, {0, 0, 1000, 800}, ScrollAxis::Vertical);
  return {
      {"tap without motion",
       {button},
       {},
       {{150, 120}, {150, 120}},
       true,
       Last::Nothing,
       {Msg},
       {"tap"}},
      {"touch moved 5 px still taps",
       {button},
       {},
       {{150, 120}, {155, 120}, {155, 120}},
       false,
       Last::EdgeSwipe,
       {Msg},
       {"tap"}},
      {"touch moved 7 px taps without hold",
       {button},
       {},
       {{150, 120}, {157, 120}, {157, 120}},
       false,
       Last::EdgeSwipe,
       {Msg},
       {"tap"}},
      {"release over another widget sends nothing",
       {button, region(2, {400, 100, 50, 50}, tap("other"))},
       {},
       {{150, 120}, {420, 120}},
       true,
       Last::Nothing,
       {},
       {}},
      {"press on empty space taps outside",
       {button},
       {},
       {{600, 600}, {600, 600}},
       true,
       Last::Nothing,
       {VCancel, TapOutside},
       {}},
      {"overlapping regions: the later one is pressed",
       {button, region(2, {100, 100, 200, 60}, tap("top"))},
       {},
       {{150, 120}, {150, 120}},
       true,
       Last::Nothing,
       {Msg},
       {"top"}},
      {"8 px in a scroll area does not scroll",
       {button},
       {list},
       {{150, 120}, {150, 128}, {150, 128}},
       false,
       Last::Nothing,
       {Msg},
       {"tap"}},
      {"9 px in a scroll area scrolls and never taps",
       {button},
       {list},
       {{150, 130}, {150, 120}, {150, 120}},
       false,
       Last::Scrolled,
       {},
       {}},
      {"swipe up 60 % of the height",
       {},
       {},
       {{500, 700}, {500, 400}, {500, 210}},
       false,
       Last::EdgeSwipe,
       {SwipeUp},
       {}},
      {"swipe down 15 % of the height",
       {},
       {},
       {{500, 100}, {500, 150}, {500, 230}},
       false,
       Last::EdgeSwipe,
       {SwipeDown},
       {}},
      {"short vertical move cancels",
       {},
       {},
       {{500, 400}, {500, 350}, {500, 350}},
       false,
       Last::EdgeSwipe,
       {VCancel},
       {}},
      {"swipe right half the width",
       {},
       {},
       {{100, 400}, {400, 410}, {600, 410}},
       false,
       Last::EdgeSwipe,
       {SwipeRight},
       {}},
      {"swipe left half the width",
       {},
       {},
       {{900, 400}, {600, 410}, {400, 410}},
       false,
       Last::EdgeSwipe,
       {SwipeLeft},
       {}},
      {"short horizontal move cancels",
       {},
       {},
       {{500, 400}, {600, 405}, {600, 405}},
       false,
       Last::EdgeSwipe,
       {HCancel, VCancel},
       {}},
  };
}

class Gestures : public ::testing::TestWithParam<GestureCase> {};

// Each case presses at its first point, classifies the points in between as motions, and releases
// at its last point, all on a 1000 x 800 screen.
TEST_P(Gestures, ClassifyPressMotionAndRelease) {
  const auto& c = GetParam();
  PressState state;
  ScrollOffsets offsets;
  offsets[50] = {0, 100};  // the list is scrolled, so moving down scrolls before pulling
  GestureParams params;
  params.width = 1000;
  params.height = 800;
  Instant t0{};
  begin_press(state, c.regions, c.areas, c.path.front().x, c.path.front().y, t0);
  // Set after begin_press, so motion and release see the case's input source.
  state.from_pointer = c.from_pointer;
  MotionOutcome last;
  // Starts at 1 and stops before the last point, which skip the press and the release; only the
  // final outcome is kept.
  for (std::size_t i = 1; i + 1 < c.path.size(); ++i)
    last = classify_motion(state, c.regions, offsets, params, false, c.path[i].x, c.path[i].y);
  EXPECT_EQ(static_cast<int>(last.v.index()), static_cast<int>(c.last_motion));
  auto effects =
      classify_release(state, c.regions, params, false, c.path.back().x, c.path.back().y);
  std::vector<int> kinds;
  std::vector<std::string> messages;
  for (auto& e : effects) {
    kinds.push_back(static_cast<int>(e.v.index()));
    // Only MessageOut effects carry text; their messages are collected in order to compare with
    // the case's strings.
    if (auto* m = std::get_if<ReleaseEffect::MessageOut>(&e.v))
      messages.push_back(*m->message.get<std::string>());
  }
  EXPECT_EQ(kinds, c.effects);
  EXPECT_EQ(messages, c.messages);
  // Every release, whatever it produced, must leave the state unpressed and the hold clock
  // cleared.
  EXPECT_FALSE(state.pressed);
  EXPECT_FALSE(state.press_time);
}

// GoogleTest names may hold only letters, digits and underscores, so "touch moved 5 px still taps"
// becomes "touch_moved_5_px_still_taps". The cast keeps isalnum away from negative char values.
INSTANTIATE_TEST_SUITE_P(Sequences, Gestures, ::testing::ValuesIn(cases()), [](const auto& info) {
  std::string n = info.param.name;
  for (auto& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

// The move from x 10 to 17 is 7 px, beyond the six-pixel touch slop, so the pending long press and
// drag are dropped along with the hold clock.
TEST(Gestures, TouchMotionBeyondSixPixelsStopsTheHoldClock) {
  auto regions = std::vector<HitRegion>{region(1, {0, 0, 100, 100}, tap("t", "long", "drag"))};
  PressState s;
  ScrollOffsets off;
  begin_press(s, regions, {}, 10, 10, Instant{});
  ASSERT_TRUE(s.press_time);
  classify_motion(s, regions, off, GestureParams{0.6f, 0.15f, 1, 0.5f, 0.25f, 100, 100}, false, 17,
                  10);
  EXPECT_FALSE(s.press_time);
  EXPECT_FALSE(s.long_press_msg);
  EXPECT_FALSE(s.drag_msg);
}

TEST(Gestures, PullAtTheTopOfAListReportsProgressAndReleasesTriggered) {
  std::vector<ScrollRegion> areas{area(7, {0, 0, 100, 100}, ScrollAxis::Vertical)};
  PressState s;
  ScrollOffsets off;
  GestureParams p;
  p.width = 100;
  p.height = 100;
  begin_press(s, {}, areas, 50, 10, Instant{});
  EXPECT_EQ(classify_motion(s, {}, off, p, false, 50, 15).v.index(), 0u);  // inside the slop
  auto first = classify_motion(s, {}, off, p, false, 50, 30);              // 20 px of pull
  ASSERT_EQ(first.v.index(), 4u);
  EXPECT_FLOAT_EQ(std::get<MotionOutcome::Pull>(first.v).progress, 0.2f);
  auto second = classify_motion(s, {}, off, p, false, 50, 40);
  EXPECT_FLOAT_EQ(std::get<MotionOutcome::Pull>(second.v).progress, 0.3f);
  auto effects = classify_release(s, {}, p, false, 50, 40);
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_TRUE(std::get<ReleaseEffect::PullReleased>(effects[0].v).triggered);
  EXPECT_FLOAT_EQ(off[7].second, 0.0f);
}

TEST(Gestures, PullingBackUpUndoesThePullBeforeScrolling) {
  std::vector<ScrollRegion> areas{area(7, {0, 0, 100, 100}, ScrollAxis::Vertical)};
  PressState s;
  ScrollOffsets off;
  GestureParams p;
  p.width = p.height = 100;
  begin_press(s, {}, areas, 50, 10, Instant{});
  classify_motion(s, {}, off, p, false, 50, 30);  // 20 px pull
  classify_motion(s, {}, off, p, false, 50, 0);   // 30 px up: 20 undo the pull, 10 scroll
  EXPECT_FLOAT_EQ(s.overscroll, 0.0f);
  // The 10 px left after undoing the pull scroll the list, from offset 0 to 10.
  EXPECT_FLOAT_EQ(off[7].second, 10.0f);
}

// The press at 200,50 lies in both areas and first targets the vertical one. A motion of 30 px
// left and 2 px down switches to the horizontal area and moves its x offset from 100 to 130.
TEST(Gestures, HorizontalMotionPrefersAHorizontalArea) {
  std::vector<ScrollRegion> areas{area(1, {0, 0, 500, 500}, ScrollAxis::Vertical),
                                  area(2, {0, 0, 500, 100}, ScrollAxis::Horizontal)};
  PressState s;
  ScrollOffsets off;
  off[2] = {100, 0};
  GestureParams p;
  p.width = p.height = 500;
  begin_press(s, {}, areas, 200, 50, Instant{});
  EXPECT_EQ(s.scroll_target, 1u);
  classify_motion(s, {}, off, p, false, 170, 52);
  EXPECT_EQ(s.scroll_target, 2u);
  EXPECT_EQ(s.scroll_kind, 1);
  EXPECT_FLOAT_EQ(off[2].first, 130.0f);
}

TEST(Gestures, AFastFlingStopsWithTheLastMotion) {
  // Scrolling has no momentum: the offset after the release is the one of the last motion.
  std::vector<ScrollRegion> areas{area(1, {0, 0, 500, 500}, ScrollAxis::Vertical)};
  PressState s;
  ScrollOffsets off;
  GestureParams p;
  p.width = p.height = 500;
  // The two motions move 100 px and then 200 px upward, so the offset ends at 300 and the release
  // leaves it there.
  begin_press(s, {}, areas, 100, 400, Instant{});
  classify_motion(s, {}, off, p, false, 100, 300);
  classify_motion(s, {}, off, p, false, 100, 100);
  classify_release(s, {}, p, false, 100, 100);
  EXPECT_FLOAT_EQ(off[1].second, 300.0f);
}

struct SliderCase {
  bool vertical;
  float thumb;
  Pt point;
  float expected;
};

// The vertical track is y 100 to 200, with its top as 1 and values clamped outside it. The
// horizontal case uses thumb 20, so its track starts at x 110 and runs 200 px: 210 maps to (210 -
// 110) / 200 = 0.5. Pressing at the centre sends a message of its own. The release sends
// on_second, which the fixture helper negates, with the last value.
TEST(Gestures, SliderPositionsFollowThePressAndAreClamped) {
  for (auto c : std::vector<SliderCase>{{true, 0, {10, 100}, 1.0f},
                                        {true, 0, {10, 150}, 0.5f},
                                        {true, 0, {10, 400}, 0.0f},
                                        {false, 20, {110, 105}, 0.0f},
                                        {false, 20, {210, 105}, 0.5f},
                                        {false, 20, {900, 105}, 1.0f}}) {
    auto r = region(3, {100, 100, 220, 100}, slider(c.vertical, c.thumb));
    if (c.vertical) r.rect = {0, 100, 20, 100};
    std::vector<HitRegion> regions{r};
    PressState s;
    ScrollOffsets off;
    // Presses at the centre of the region so the press itself lands on the slider; the motion then
    // sets the value.
    float cx = r.rect.x + r.rect.width / 2, cy = r.rect.y + r.rect.height / 2;
    auto begun = begin_press(s, regions, {}, cx, cy, Instant{});
    auto out = classify_motion(s, regions, off, GestureParams{}, false, c.point.x, c.point.y);
    auto& m = std::get<MotionOutcome::MessageOut>(out.v);
    EXPECT_FLOAT_EQ(*m.message.get<float>(), c.expected) << c.point.x << "," << c.point.y;
    EXPECT_TRUE(begun.message);
    auto rel = classify_release(s, regions, GestureParams{}, false, c.point.x, c.point.y);
    ASSERT_EQ(rel.size(), 1u);
    EXPECT_FLOAT_EQ(*std::get<ReleaseEffect::MessageOut>(rel[0].v).message.get<float>(),
                    -c.expected);
  }
}

// drag_active is set by hand, so the motion yields DragMoved (index 1) and the release yields
// DragEnded (index 0), not the tap region's message.
TEST(Gestures, ADragEndsWithDragEndedWhateverTheRegion) {
  auto regions = std::vector<HitRegion>{region(1, {0, 0, 100, 100}, tap("t"))};
  PressState s;
  ScrollOffsets off;
  begin_press(s, regions, {}, 10, 10, Instant{});
  s.drag_active = true;
  EXPECT_EQ(classify_motion(s, regions, off, GestureParams{}, false, 50, 50).v.index(), 1u);
  auto effects = classify_release(s, regions, GestureParams{}, false, 50, 50);
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(effects[0].v.index(), 0u);
}

TEST(Gestures, ASliderFollowsThePointerToTheValueItsDrawnKnobShows) {
  // At 1280 x 800 the knob is drawn larger than its 24 px base; the track runs between the
  // knob's centres at both ends.
  SurfaceState s;
  Element::Slider slider;
  slider.value = 0.5f;
  Element::Column column;
  column.children.emplace_back(std::move(slider));
  test::draw_frame(s, Element(std::move(column)), 1280, 800);
  const HitRegion* drawn = nullptr;
  // The column holds a single slider, so at most one region matches.
  for (const auto& r : s.hit_regions)
    if (std::holds_alternative<Interaction::Slider>(r.interaction.kind)) drawn = &r;
  ASSERT_TRUE(drawn);
  const auto& input = std::get<Interaction::Slider>(drawn->interaction.kind);
  // Requiring more than 30 px makes sure the scaled knob differs from its 24 px base, so a track
  // computed from the base size would fail.
  const float knob = s.canvas->responsive_size(24);
  ASSERT_GT(knob, 30.0f);
  const Rect r = drawn->rect;
  // Values are measured along width minus one knob, starting half a knob from the left: a quarter
  // along is r.x + knob / 2 + track / 4.
  const float y = r.y + r.height / 2, track = r.width - knob;
  struct Case {
    const char* name;
    float x;
    float value;
  } cases[] = {
      {"left end of the drawn track", r.x + knob / 2, 0.0f},
      {"a quarter along", r.x + knob / 2 + track / 4, 0.25f},
      {"the middle", r.x + r.width / 2, 0.5f},
      {"right end of the drawn track", r.x + r.width - knob / 2, 1.0f},
      {"beyond the end", r.x + r.width, 1.0f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(slider_position(*drawn, input, c.x, y), c.value, 1e-4) << c.name;
}

}  // namespace
}  // namespace fenra
