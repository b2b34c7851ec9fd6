/*
 * Checks three parts of the text-scale path. parse_text_scale turns one line of text into a factor
 * or nothing. next_text_scale clamps a reported factor and drops repeats. The process-wide
 * text_scale and set_text_scale pair starts at 1 and stays between 0.5 and 3.
 */
#include "event_loop/text_scale.h"

#include <gtest/gtest.h>

#include <optional>

#include "text_scale/watcher.h"

namespace fenra {
namespace {

TEST(TextScaleParse, TakesTheValueAfterTheLastSpaceOrColon) {
  const std::pair<const char*, std::optional<float>> cases[] = {
      {"1.25\n", 1.25f},
      {"text-scaling-factor: 1.5", 1.5f},
      {"text-scaling-factor:2.0", 2.0f},
      {"  0.75  ", std::nullopt},  // the text after the last space is empty
      {"0.75", 0.75f},
      {"4.0", 4.0f},  // clamping happens on the loop side
      {"0", std::nullopt},
      {"-1", std::nullopt},
      {"nan", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"text-scaling-factor: ", std::nullopt},
      {"0x1p1", std::nullopt},  // decimal numbers only
      {"1.5e0", 1.5f},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(parse_text_scale(text), want) << text;
}

TEST(TextScaleApply, ClampsAndIgnoresRepeats) {
  struct Case {
    float current, reported;
    std::optional<float> next;
  };
  // Repeats are judged on the reported value before clamping. 5.0 against a current 3.0 still
  // yields 3.0, while 3.0 against 3.0 yields nothing.
  const Case cases[] = {
      {1.0f, 1.25f, 1.25f},       {1.0f, 4.0f, 3.0f},         {1.0f, 0.25f, 0.5f},
      {1.5f, 1.5f, std::nullopt}, {3.0f, 3.0f, std::nullopt}, {3.0f, 5.0f, 3.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(next_text_scale(c.current, c.reported), c.next);
}

TEST(TextScaleValue, StartsAtOneAndStaysInRange) {
  EXPECT_EQ(text_scale(), 1.0f);
  set_text_scale(7.0f);
  EXPECT_EQ(text_scale(), 3.0f);
  set_text_scale(0.1f);
  EXPECT_EQ(text_scale(), 0.5f);
  // The value is shared by the whole process, so it goes back to 1 for any test that runs later.
  set_text_scale(1.0f);
}

}  // namespace
}  // namespace fenra
