/*
 * Tests the text-scale path piece by piece. parse_text_scale reads a number from one reported
 * line, and LineCutter splits chunked input into lines under a byte limit. next_text_scale turns a
 * report into a new scale or none, and set_text_scale and text_scale keep one shared value. The
 * last test changes that shared value, so it must put it back for any test that runs later.
 */
#include "canvas/text_scale.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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

TEST(TextScaleLines, ALineLongerThanTheLimitIsSkippedWholeAndNeverHeld) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* what;
    std::vector<std::string> chunks;
    Lines lines;
    std::optional<std::string> last;
  };
  // over is 11 bytes, one past the cutter's limit of 10, while at is exactly 10 and still kept.
  const std::string over(11, 'x'), at(10, 'y');
  // In pieces, 6 + 6 + 2 x's reach 14 before the newline, so the line is dropped although no
  // single chunk passes the limit.
  const Case cases[] = {
      {"lines across chunks", {"a: 1", ".5\nb: 2\n", "c"}, {"a: 1.5", "b: 2"}, "c"},
      {"empty lines", {"\n\n"}, {"", ""}, std::nullopt},
      {"a line at the limit", {at + "\n"}, {at}, std::nullopt},
      {"a line past the limit", {over + "\nv: 2\n"}, {"v: 2"}, std::nullopt},
      {"past the limit in pieces", {"xxxxxx", "xxxxxx", "xx\nv: 3\n"}, {"v: 3"}, std::nullopt},
      {"a last line past the limit", {"v: 1\n", over}, {"v: 1"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LineCutter cutter(10);
    Lines got;
    for (const auto& chunk : c.chunks)
      for (auto& line : cutter.push(chunk)) got.push_back(std::move(line));
    EXPECT_EQ(got, c.lines);
    EXPECT_EQ(cutter.finish(), c.last);
  }
}

TEST(TextScaleApply, ClampsAndIgnoresRepeats) {
  struct Case {
    float current, reported;
    std::optional<float> next;
  };
  // Results are clamped into 0.5 to 3.0: 4.0 gives 3.0 and 0.25 gives 0.5. Only a report equal to
  // the current scale gives none, so 5.0 at a current 3.0 still yields 3.0.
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
  // Puts the shared value back to its starting 1.
  set_text_scale(1.0f);
}

}  // namespace
}  // namespace fenra
