// The rule every setting written to the device follows: one write on its way per setting, later
// values waiting behind it, answers that settle it, and reads that count only when they started
// after the setting's last answer (and, arriving while a write is on its way, are what a refusal
// puts back).

#include "app/setting_writes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace talvio {
namespace {

// Night light carries a bool value and the battery warning a std::uint32_t, as the cases below
// pass them.
const SettingId kNightLight{SettingKind::NightLight};
const SettingId kWarn{SettingKind::BatteryWarn};

// Renders any SettingValue alternative as text so cases compare bools, strings and numbers alike;
// bools print as true or false, and numbers go through std::to_string, so a double 1.5 would read
// 1.500000.
std::string text(const SettingValue& v) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, bool>)
          return x ? "true" : "false";
        else if constexpr (std::is_same_v<T, std::string>)
          return x;
        else
          return std::to_string(x);
      },
      v);
}

std::vector<std::string> texts(const std::vector<SettingValue>& values) {
  std::vector<std::string> out;
  for (const auto& v : values) out.push_back(text(v));
  return out;
}

TEST(SettingWrites, ValuesAskedWhileAWriteIsOnItsWayWaitAndTheLastOneStays) {
  // Each case replays a user's asks against one setting, then feeds the device's answers in order
  // and collects every write the object hands out.
  struct Case {
    const char* what;
    SettingId id;
    SettingValue shown;               // before the first ask
    std::vector<SettingValue> asked;  // all asked before the first answer
    std::vector<bool> answers;        // the device's word on each write, in order
    std::vector<std::string> sent;    // what went to the device, in order
    std::string holds;                // what the setting holds at the end
    bool refused;                     // the last answer was a refusal
  };
  // Traces: in the third case true goes out, false waits, and asking true again drops the wait
  // because true is already on its way, so one answer ends it. In the slider case 10 goes out, 20
  // waits, 30 replaces 20, and the first answer sends 30.
  const Case cases[] = {
      {"one tap", kNightLight, false, {true}, {true}, {"true"}, "true", false},
      {"a second tap waits, then goes",
       kNightLight,
       false,
       {true, false},
       {true, true},
       {"true", "false"},
       "false",
       false},
      {"a third tap back to the value on its way sends nothing more",
       kNightLight,
       false,
       {true, false, true},
       {true},
       {"true"},
       "true",
       false},
      {"the same value twice is sent once",
       kNightLight,
       true,
       {false, false},
       {true},
       {"false"},
       "false",
       false},
      {"a refusal puts back what the device held and drops what waited",
       kNightLight,
       false,
       {true, false},
       {false},
       {"true"},
       "false",
       true},
      {"a slider dragged: only the last value waits",
       kWarn,
       std::uint32_t{0},
       {std::uint32_t{10}, std::uint32_t{20}, std::uint32_t{30}},
       {true, true},
       {"10", "30"},
       "30",
       false},
      {"a refusal of the last write shows the one taken before",
       kWarn,
       std::uint32_t{5},
       {std::uint32_t{10}, std::uint32_t{20}},
       {true, false},
       {"10", "20"},
       "10",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SettingWrites writes;
    std::vector<SettingValue> sent;
    std::optional<WriteTicket> on_its_way;
    SettingValue shown = c.shown;
    for (const auto& v : c.asked) {
      // ask hands out a write only when nothing for this setting is on its way; otherwise the
      // value waits, and shown carries the previously asked value into the next ask.
      if (auto w = writes.ask(c.id, v, shown)) {
        EXPECT_FALSE(on_its_way) << "a second write went while one was on its way";
        sent.push_back(w->value);
        on_its_way = w->ticket;
      }
      shown = v;
    }
    std::optional<WriteSettled> last;
    for (bool ok : c.answers) {
      ASSERT_TRUE(on_its_way);
      // Each answer settles the write on its way and may return the value that waited behind it as
      // the next write to answer.
      last = writes.answered(*on_its_way, ok);
      ASSERT_TRUE(last);
      on_its_way.reset();
      if (last->next) {
        sent.push_back(last->next->value);
        on_its_way = last->next->ticket;
      }
    }
    // Every write handed out must have been answered, both by the test's count and by the object's
    // own.
    EXPECT_FALSE(on_its_way) << "a write is left without an answer";
    EXPECT_FALSE(writes.on_its_way(c.id));
    EXPECT_EQ(texts(sent), c.sent);
    ASSERT_TRUE(last);
    EXPECT_EQ(text(last->holds), c.holds);
    EXPECT_EQ(last->refused, c.refused);
  }
}

// A read is stamped when it starts; a read of night light counts only if its stamp follows the
// write's answer, and other settings are never held back.
TEST(SettingWrites, AReadCountsOnlyWhenItStartedAfterTheSettingsLastAnswer) {
  enum Moment { BeforeTheWrite, WhileOnItsWay, AfterTheAnswer };
  struct Case {
    const char* what;
    Moment started, checked;
    SettingId read;  // the setting the read is taken for; the write is night light's
    bool counts;
  };
  // Location stands for any setting other than the one written.
  const SettingId other{SettingKind::Location};
  const Case cases[] = {
      {"arrives while the write is on its way", BeforeTheWrite, WhileOnItsWay, kNightLight, false},
      {"started before the write, arrives after its answer", BeforeTheWrite, AfterTheAnswer,
       kNightLight, false},
      {"started while on its way, arrives after the answer", WhileOnItsWay, AfterTheAnswer,
       kNightLight, false},
      {"started after the answer", AfterTheAnswer, AfterTheAnswer, kNightLight, true},
      {"another setting while on its way", BeforeTheWrite, WhileOnItsWay, other, true},
      {"another setting after the answer", BeforeTheWrite, AfterTheAnswer, other, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SettingWrites writes;
    ReadStamp stamp = writes.read_starts();
    // Takes the stamp and checks the read at whichever moments the case names, so one loop walks
    // each start and check combination around a single night-light write.
    const auto at = [&](Moment m) {
      if (c.started == m) stamp = writes.read_starts();
      if (c.checked == m) {
        EXPECT_EQ(writes.read_counts(c.read, stamp), c.counts);
      }
    };
    at(BeforeTheWrite);
    auto w = writes.ask(kNightLight, true, false);
    ASSERT_TRUE(w);
    at(WhileOnItsWay);
    ASSERT_TRUE(writes.answered(w->ticket, true));
    at(AfterTheAnswer);
  }
  // A setting never written takes every read.
  SettingWrites fresh;
  // With no write ever asked, any stamp counts.
  EXPECT_TRUE(fresh.read_counts(kNightLight, 0));
}

TEST(SettingWrites, AReadArrivingWhileAWriteIsOnItsWayIsWhatARefusalPutsBack) {
  enum Moment { AtStart, BeforeTheWrite, WhileOnItsWay };
  struct Case {
    const char* what;
    // When the earlier write of 10 was answered, only a read started after that answer becomes
    // what a refusal restores; the start-up read predates it, so refusing 20 shows 10.
    bool answered_before;  // an earlier write of the setting was answered (taken: 10)
    Moment started;        // when the read that finds 5 started; it arrives while 20 is on its way
    bool ok;               // the device's word on 20
    std::string holds;
  };
  const Case cases[] = {
      {"the start-up read, arriving after the first change: a refusal shows it", false, AtStart,
       false, "5"},
      {"the same, the change taken", false, AtStart, true, "20"},
      {"started before an earlier answer: not taken for the setting", true, AtStart, false, "10"},
      {"started after the last answer", true, BeforeTheWrite, false, "5"},
      {"started while the write is on its way", true, WhileOnItsWay, false, "5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SettingWrites writes;
    ReadStamp stamp = writes.read_starts();
    if (c.answered_before) {
      auto w = writes.ask(kWarn, std::uint32_t{10}, std::uint32_t{0});
      ASSERT_TRUE(w && writes.answered(w->ticket, true));
    }
    if (c.started == BeforeTheWrite) stamp = writes.read_starts();
    auto w = writes.ask(kWarn, std::uint32_t{20}, std::uint32_t{0});
    ASSERT_TRUE(w);
    if (c.started == WhileOnItsWay) stamp = writes.read_starts();
    // While 20 is on its way the read of 5 returns false and is not shown, yet it is kept for a
    // refusal to put back, while wanted still reports 20.
    EXPECT_FALSE(writes.read(kWarn, stamp, std::uint32_t{5}))
        << "shown while the write is on its way";
    EXPECT_EQ(writes.wanted(kWarn), std::optional<SettingValue>(std::uint32_t{20}));
    auto settled = writes.answered(w->ticket, c.ok);
    ASSERT_TRUE(settled);
    EXPECT_EQ(text(settled->holds), c.holds);
  }
}

TEST(SettingWrites, TheAnswerSettlesWithWhatTheDeviceReportsOrLastHeld) {
  struct Case {
    const char* what;
    bool ok;
    std::optional<SettingValue> reported;
    std::optional<SettingValue> read_before;  // a read that counted before the write
    std::string holds;
  };
  const Case cases[] = {
      {"taken", true, std::nullopt, std::nullopt, "true"},
      {"taken, read back otherwise", true, false, std::nullopt, "false"},
      {"refused: what was shown before", false, std::nullopt, std::nullopt, "false"},
      {"refused: what the device was last read to hold", false, std::nullopt, true, "true"},
      {"refused, read back", false, true, std::nullopt, "true"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SettingWrites writes;
    // A counted read before the write records what the device held, which a refusal restores in
    // place of the shown value passed to ask.
    if (c.read_before) {
      ASSERT_TRUE(writes.read(kNightLight, writes.read_starts(), *c.read_before));
    }
    auto w = writes.ask(kNightLight, true, false);
    ASSERT_TRUE(w);
    EXPECT_EQ(writes.wanted(kNightLight), std::optional<SettingValue>(true));
    // A reported value, when given, decides what is held: a taken write read back as false settles
    // false, and a refused one read back as true settles true.
    auto settled = writes.answered(w->ticket, c.ok, c.reported);
    ASSERT_TRUE(settled);
    EXPECT_EQ(text(settled->holds), c.holds);
    EXPECT_EQ(settled->refused, !c.ok);
    // Nothing is wanted once the answer has settled the write.
    EXPECT_EQ(writes.wanted(kNightLight), std::nullopt);
    // An answer for a write no longer on its way changes nothing.
    EXPECT_EQ(writes.answered(w->ticket, !c.ok), std::nullopt);
  }
}

TEST(SettingWrites, APreviewedValueIsNotTakenForTheDevices) {
  SettingWrites writes;
  writes.remember(kWarn, std::uint32_t{5});  // shown before the slider moved
  // remember recorded 5 as the device's value, so the preview 20 passed as shown is not restored
  // when 25 is refused.
  auto w = writes.ask(kWarn, std::uint32_t{25}, std::uint32_t{20});  // the preview is shown
  ASSERT_TRUE(w);
  auto settled = writes.answered(w->ticket, false);
  ASSERT_TRUE(settled);
  EXPECT_EQ(settled->holds, SettingValue(std::uint32_t{5}));
}

// Ten asks across four settings leave night light with false waiting, the warning with nothing
// waiting since 10 returned to the value on its way, the default output with 79 replacing 52, and
// the scale with 2.0 waiting.
TEST(SettingWrites, AtTheEndEveryValueWaitingGoesBehindItsWriteAndAnswersComeInOrder) {
  const SettingId scale{SettingKind::OutputScale, "HDMI-A-1"};
  const SettingId output{SettingKind::DefaultOutput};
  SettingWrites writes;
  const auto night_light = writes.ask(kNightLight, true, false);
  (void)writes.ask(kNightLight, false, true);  // waits
  (void)writes.ask(kWarn, std::uint32_t{10}, std::uint32_t{5});
  (void)writes.ask(kWarn, std::uint32_t{20}, std::uint32_t{10});
  (void)writes.ask(kWarn, std::uint32_t{10}, std::uint32_t{20});  // back to the one on its way
  (void)writes.ask(output, std::uint32_t{47}, std::string());
  (void)writes.ask(output, std::uint32_t{52}, std::uint32_t{47});
  (void)writes.ask(output, std::uint32_t{79}, std::uint32_t{52});  // replaces 52
  (void)writes.ask(scale, 1.5, 1.0);
  (void)writes.ask(scale, 2.0, 1.5);
  ASSERT_TRUE(night_light);

  // send_waiting issues a write for each waiting value whose setting the predicate allows, while
  // earlier writes remain unanswered, and leaves the scale's 2.0 queued; results are sorted so the
  // check does not rest on their order.
  const auto now = writes.send_waiting([&](const SettingId& id) { return id != scale; });
  std::vector<std::string> sent;
  for (const auto& w : now) sent.push_back(setting_name(w.ticket.id) + " " + text(w.value));
  std::sort(sent.begin(), sent.end());
  EXPECT_EQ(sent, (std::vector<std::string>{"default output device 79", "night light false"}));
  EXPECT_EQ(writes.sending(kNightLight), SettingValue(false));
  EXPECT_EQ(writes.wanted(scale), SettingValue(2.0));  // still waiting
  // A predicate that refuses every setting sends nothing.
  EXPECT_TRUE(writes.send_waiting([](const SettingId&) { return false; }).empty());
  // The earlier write's answer is no longer the one on its way; the later one's is.
  EXPECT_FALSE(writes.answered(night_light->ticket, true));
  // The first night-light ticket was superseded and answered returned nothing for it; only the
  // ticket of the write just sent settles.
  const auto later = std::find_if(now.begin(), now.end(),
                                  [](const SettingWrite& w) { return w.ticket.id == kNightLight; });
  ASSERT_NE(later, now.end());
  EXPECT_TRUE(writes.answered(later->ticket, true));
}

// setting_name joins a readable kind with any connector, or app and channel, carried in the id.
TEST(SettingWrites, EachSettingIsNamedForTheLog) {
  EXPECT_EQ(setting_name(kNightLight), "night light");
  EXPECT_EQ(setting_name({SettingKind::OutputEnabled, "HDMI-A-1"}), "screen HDMI-A-1 on or off");
  EXPECT_EQ(setting_name({SettingKind::ChannelBlocked, "org.chat", "news"}),
            "notification channel org.chat news");
}

}  // namespace
}  // namespace talvio
