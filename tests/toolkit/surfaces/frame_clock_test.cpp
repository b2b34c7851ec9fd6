/*
 * Tests the pacing rule animation_frame_due and the env flag parser perf_warn_from_env. With a
 * software renderer, callbacks 20 ms after the last drawn frame are skipped, while those 33 ms or
 * more apart draw. A GPU renderer draws every callback. A callback earlier than the last one draws
 * nothing. A sink gets warnings when an animation runs long, once per animation until
 * end_animation is called.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "surfaces/frame.h"

namespace fenra {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Frame callbacks every `step` for `span`, counting drawn frames.
int frames_drawn(bool software, milliseconds step, milliseconds span) {
  auto t0 = MonoClock::time_point{} + seconds(100);
  FrameClock clock = FrameClock::create(t0);
  int drawn = 0;
  // The loop covers both ends of the span, so a 66 ms span at 33 ms steps gives callbacks at 0, 33
  // and 66, which is three draws.
  for (auto t = t0; t <= t0 + span; t += step)
    if (animation_frame_due(clock, software, t, false, [](std::string_view) {})) ++drawn;
  return drawn;
}

TEST(AnimationPacing, SoftwareRendererHoldsToAbout30Fps) {
  struct Case {
    bool software;
    int step_ms, span_ms, drawn;
  };
  const Case cases[] = {
      {true, 20, 20, 1},   // two callbacks 20 ms apart: one frame
      {true, 40, 40, 2},   // two callbacks 40 ms apart: two frames
      {false, 20, 20, 2},  // the GPU renderer draws every callback
      {true, 33, 66, 3},   // exactly 33 ms apart: every callback draws
  };
  for (const auto& c : cases)
    EXPECT_EQ(frames_drawn(c.software, milliseconds(c.step_ms), milliseconds(c.span_ms)), c.drawn)
        << c.software << " " << c.step_ms;
}

TEST(AnimationPacing, ClockGoingBackwardsDrawsNothing) {
  auto t0 = MonoClock::time_point{} + seconds(100);
  FrameClock clock = FrameClock::create(t0);
  auto noop = [](std::string_view) {};
  // The first callback at the creation time draws. One 50 ms earlier is refused rather than taken
  // as a long gap.
  EXPECT_TRUE(animation_frame_due(clock, true, t0, false, noop));
  EXPECT_FALSE(animation_frame_due(clock, true, t0 - milliseconds(50), false, noop));
}

TEST(AnimationPacing, LongAnimationWarnsOncePerAnimation) {
  auto t0 = MonoClock::time_point{} + seconds(100);
  FrameClock clock = FrameClock::create(t0);
  std::vector<std::string> lines;
  auto sink = [&](std::string_view l) { lines.emplace_back(l); };
  // GPU callbacks every 100 ms for 12 s with the fourth argument true yield a single warning after
  // 10 s, not one per later callback.
  for (int ms = 0; ms <= 12000; ms += 100)
    animation_frame_due(clock, false, t0 + milliseconds(ms), true, sink);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("has stayed true for 10s"), std::string::npos);
  // Ending the animation re-arms the warning, so the second 12 s run adds exactly one more line.
  clock.end_animation();
  for (int ms = 13000; ms <= 25000; ms += 100)
    animation_frame_due(clock, false, t0 + milliseconds(ms), true, sink);
  EXPECT_EQ(lines.size(), 2u);
}

TEST(AnimationPacing, SoftwareAnimationWarnsAfterThreeSecondsOnlyWhenAsked) {
  auto t0 = MonoClock::time_point{} + seconds(100);
  // With a software renderer, 4 s of frames cross the 3 s mark. The line appears only when the
  // fourth argument is true.
  for (bool warn : {true, false}) {
    FrameClock clock = FrameClock::create(t0);
    std::vector<std::string> lines;
    for (int ms = 0; ms <= 4000; ms += 40)
      animation_frame_due(clock, true, t0 + milliseconds(ms), warn,
                          [&](std::string_view l) { lines.emplace_back(l); });
    EXPECT_EQ(lines.size(), warn ? 1u : 0u);
  }
}

TEST(PerfWarnFlag, OnlyANonEmptyValueOtherThanZeroCounts) {
  // A null pointer, an empty value and "0" all leave warnings off. Any other valid value turns
  // them on.
  EXPECT_FALSE(perf_warn_from_env(nullptr));
  EXPECT_FALSE(perf_warn_from_env(""));
  EXPECT_FALSE(perf_warn_from_env("0"));
  EXPECT_TRUE(perf_warn_from_env("1"));
  EXPECT_TRUE(perf_warn_from_env("yes"));
  EXPECT_FALSE(perf_warn_from_env("\xc0\x80"));  // an overlong form is not text
}

}  // namespace
}  // namespace fenra
