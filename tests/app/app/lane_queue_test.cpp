// The order in which a lane runs what waits on it: the user's changes first and all of them,
// one read per key, nothing taken back once it runs, and only the changes at the end of the run.

#include "app/lane_queue.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace talvio {
namespace {

struct Step {
  enum Kind { Change, Read, Run, End } kind;
  std::string label;  // what the call records when it runs
  std::string key;    // of a read
};

Step change(std::string label) {
  return {Step::Change, std::move(label), {}};
}
Step read(std::string key, std::string label) {
  return {Step::Read, std::move(label), std::move(key)};
}
// The lane takes its next call and runs it while later steps are posted.
Step run() {
  return {Step::Run, {}, {}};
}
// The run ends: the waiting reads are taken off the queue.
Step end() {
  return {Step::End, {}, {}};
}

struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> ran;  // every call run, once the lane has emptied its queue
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

const Case kCases[] = {
    {"changes run in the order posted",
     {change("mute"), change("volume 0.4"), change("unmute")},
     {"mute", "volume 0.4", "unmute"}},
    {"the same change posted twice runs twice", {change("mute"), change("mute")}, {"mute", "mute"}},
    {"a change runs before the reads waiting when it comes",
     {read("sound", "sound 1"), read("storage", "df 1"), change("mute")},
     {"mute", "sound 1", "df 1"}},
    {"a change waits for the read already running, no longer",
     {read("sound", "sound 1"), run(), read("sound", "sound 2"), change("mute")},
     {"sound 1", "mute", "sound 2"}},
    {"a read waits behind every change, also those posted after it",
     {change("mute"), read("sound", "sound 1"), change("unmute")},
     {"mute", "unmute", "sound 1"}},
    {"reads of different keys run in the order posted",
     {read("sound", "sound 1"), read("storage", "df 1"), read("clock", "ntp 1")},
     {"sound 1", "df 1", "ntp 1"}},
    {"a read replaces the waiting one of its key, in its place",
     {read("sound", "sound 1"), read("storage", "df 1"), read("sound", "sound 2")},
     {"sound 2", "df 1"}},
    {"a running read is not replaced: the next one waits behind it",
     {read("storage", "df 1"), run(), read("storage", "df 2")},
     {"df 1", "df 2"}},
    {"ten visits while a read runs leave one read waiting",
     {read("storage", "df 1"), run(), read("storage", "df 2"), read("storage", "df 3"),
      read("storage", "df 4"), read("storage", "df 5"), read("storage", "df 6"),
      read("storage", "df 7"), read("storage", "df 8"), read("storage", "df 9"),
      read("storage", "df 10")},
     {"df 1", "df 10"}},
    {"visits between changes keep every change and one read",
     {read("sound", "sound 1"), run(), read("sound", "sound 2"), change("mute"),
      read("sound", "sound 3"), change("volume 0.2"), read("sound", "sound 4")},
     {"sound 1", "mute", "volume 0.2", "sound 4"}},
    {"the end of the run drops the waiting reads and keeps every change in order",
     {read("sound", "sound 1"), run(), read("sound", "sound 2"), change("mute"),
      read("storage", "df 1"), change("volume 0.2"), end()},
     {"sound 1", "mute", "volume 0.2"}},
};

class LaneQueueOrder : public ::testing::TestWithParam<Case> {};

TEST_P(LaneQueueOrder, RunsTheCallsInTheExpectedOrder) {
  const Case& c = GetParam();
  LaneQueue queue;
  std::vector<std::string> ran;
  auto recording = [&ran](const std::string& label) {
    return [&ran, label] { ran.push_back(label); };
  };
  for (const Step& step : c.steps) {
    switch (step.kind) {
      case Step::Change:
        queue.add_change(recording(step.label));
        break;
      case Step::Read:
        queue.add_read(step.key, recording(step.label));
        break;
      case Step::Run: {
        auto next = queue.take();
        ASSERT_TRUE(next);
        next->call();
        break;
      }
      case Step::End:
        (void)queue.take_reads();
        break;
    }
  }
  while (auto next = queue.take()) next->call();
  EXPECT_EQ(ran, c.ran);
  EXPECT_TRUE(queue.empty());
}

// The case's words run together, each with a capital, as a test name must be.
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  bool word_starts = true;
  for (char ch : std::string(info.param.name)) {
    const auto c = static_cast<unsigned char>(ch);
    if (!std::isalnum(c)) {
      word_starts = true;
      continue;
    }
    name += word_starts ? static_cast<char>(std::toupper(c)) : ch;
    word_starts = false;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, LaneQueueOrder, ::testing::ValuesIn(kCases), case_name);

TEST(LaneQueue, TellsAChangeFromARead) {
  LaneQueue queue;
  queue.add_read("sound", [] {});
  queue.add_change([] {});
  auto first = queue.take();
  auto second = queue.take();
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->change);
  EXPECT_FALSE(second->change);
}

TEST(LaneQueue, ReadsTakenAtTheEndAreHandedBackForTheCallerToRelease) {
  LaneQueue queue;
  auto held = std::make_shared<int>(0);
  queue.add_read("sound", [held] {});
  queue.add_change([] {});
  auto reads = queue.take_reads();
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(held.use_count(), 2);
  reads.clear();
  EXPECT_EQ(held.use_count(), 1);
  EXPECT_EQ(queue.size(), 1u);
}

TEST(LaneQueue, AReplacedReadIsHandedBackForTheCallerToRelease) {
  LaneQueue queue;
  auto held = std::make_shared<int>(0);
  EXPECT_FALSE(queue.add_read("sound", [held] {}));
  auto replaced = queue.add_read("sound", [] {});
  ASSERT_TRUE(replaced);
  EXPECT_EQ(held.use_count(), 2);  // the queue holds it no longer; the handed-back call does
  replaced = nullptr;
  EXPECT_EQ(held.use_count(), 1);
  EXPECT_EQ(queue.size(), 1u);
}

}  // namespace
}  // namespace talvio
