/*
 * Tests held-button repeat and the password reveal toggle. RepeatFixture adds a real event loop to
 * the input fixture so that pressing a repeating button can arm a timer source. The tests then
 * call button_repeat_tick by hand with the fixture clock moved to each returned deadline,
 * recording when ticks fire and how many messages they send. The repeat must stop on release, or
 * when the overlay holding the button has been erased.
 */
#include <gtest/gtest.h>

#include "event_loop/loop.h"
#include "input/dispatch/password_toggle.h"
#include "input/pointer/pointer.h"
#include "input/repeat/button.h"
#include "input_fixture.h"

namespace fenra {
namespace {

using namespace testing_input;

struct RepeatFixture : Fixture {
  std::unique_ptr<EventLoop> loop;
  RepeatFixture() {
    // The timers need a loop to register sources with; creating it is assumed to succeed here.
    loop = std::move(EventLoop::create().value());
    app.timers.loop = loop.get();
  }
  void press_at(float x, float y, SurfaceId s = SurfaceId::main()) {
    pointer_frame(app.input_context, {{s, PointerEvent::Motion{x, y}},
                                      {s, PointerEvent::Button{1, kButtonLeft, true}}});
  }
};

// The deadlines a held repeat button fires at, driving its ticks with the test clock.
std::vector<int> fire_times(RepeatFixture& f, std::uint64_t key, int hold_ms) {
  std::vector<int> at;
  Instant start = f.clock;
  // The first tick comes after repeat_delay, or after 500 ms when the delay is zero.
  Instant next =
      start + std::chrono::milliseconds(f.app.input.repeat_delay ? f.app.input.repeat_delay : 500);
  // Ticks continue while each deadline lies within the hold time; a tick that returns no next
  // deadline ends the loop early.
  while (next - start <= std::chrono::milliseconds(hold_ms)) {
    f.clock = next;
    auto again = button_repeat_tick(f.app.input_context, ButtonRepeat{SurfaceId::main(), key});
    at.push_back(static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(f.clock - start).count()));
    if (!again) break;
    next = *again;
  }
  return at;
}

TEST(ButtonRepeat, AHeldButtonRepeatsAfterTheDelayThenEvery120Milliseconds) {
  struct Case {
    std::uint32_t delay;
    int hold;
    std::vector<int> ticks;
  };
  // Delay 600 held for 1000 ms fires at 600, 720, 840 and 960, since the next at 1080 is past the
  // hold. Delay 0 uses 500, and the next at 620 exceeds 600, leaving one tick.
  for (auto c : std::vector<Case>{{600, 1000, {600, 720, 840, 960}}, {0, 600, {500}}}) {
    RepeatFixture f;
    f.app.input.repeat_delay = c.delay;
    // The region's tap is built with its last argument true, which these tests use for a repeating
    // button.
    f.app.surfaces.main.hit_regions = {region(1, {0, 0, 100, 100}, tap("step", "", "", true))};
    f.press_at(10, 10);
    EXPECT_EQ(f.drain(), std::vector<std::string>{"step"});
    ASSERT_TRUE(f.app.timers.button_repeat);
    EXPECT_EQ(fire_times(f, 1, c.hold), c.ticks);
    // Each tick sends one more "step" besides the one sent on press.
    EXPECT_EQ(f.drain().size(), c.ticks.size());
  }
}

TEST(ButtonRepeat, ReleasingStopsTheRepeatAndSendsNoTap) {
  RepeatFixture f;
  f.app.input.repeat_delay = 600;
  f.app.surfaces.main.hit_regions = {region(1, {0, 0, 100, 100}, tap("step", "", "", true))};
  f.press_at(10, 10);
  // The press armed the repeat timer; releasing must remove exactly that one loop source.
  auto sources = f.loop->source_count();
  f.advance(550);
  pointer_frame(f.app.input_context,
                {{SurfaceId::main(), PointerEvent::Button{2, kButtonLeft, false}}});
  // Released at 550 ms, before the 600 ms delay: only the press's "step" arrives, with no extra
  // tap on release.
  EXPECT_EQ(f.drain(), std::vector<std::string>{"step"});
  EXPECT_FALSE(f.app.timers.button_repeat);
  EXPECT_EQ(f.loop->source_count(), sources - 1);
}

TEST(ButtonRepeat, TheRepeatEndsWhenItsOverlayIsGone) {
  // The repeated message may close the overlay holding the button; the next tick must not
  // look up a record that no longer exists.
  RepeatFixture f;
  auto& ov = f.add_overlay(9, 200, 200);
  ov.hit_regions = {region(1, {0, 0, 100, 100}, tap("step", "", "", true))};
  auto id = SurfaceId::overlay(OverlayId{9});
  f.press_at(10, 10, id);
  f.app.surfaces.overlays.erase(OverlayId{9});
  f.drain();
  // The tick for the erased overlay returns no next deadline, clears the timer and queues no
  // message.
  EXPECT_FALSE(button_repeat_tick(f.app.input_context, ButtonRepeat{id, 1}));
  EXPECT_FALSE(f.app.timers.button_repeat);
  EXPECT_TRUE(f.app.pending.empty());
}

TEST(PasswordReveal, TheRightmost38PixelsToggleVisibility) {
  struct Case {
    float from_right;
    bool reveal;
    bool toggles;
  };
  // The field is 300 wide, so from_right 37 hits x=263, inside the rightmost 38 pixels, and 39
  // hits x=261, outside; a field whose reveal message is empty never toggles.
  for (auto c : std::vector<Case>{{37, true, true}, {39, true, false}, {10, false, false}}) {
    Fixture f;
    f.app.surfaces.main.hit_regions = {
        region(2, {0, 0, 300, 48}, field("pw", false, c.reveal ? "reveal" : ""))};
    EXPECT_EQ(
        password_toggle_hit(f.app.input_context, SurfaceId::main(), 2, 300 - c.from_right, 20),
        c.toggles);
    // A toggle sends exactly one message, and a miss sends none.
    EXPECT_EQ(f.drain().size(), c.toggles ? 1u : 0u);
  }
}

}  // namespace
}  // namespace fenra
