// Notification, privacy, date and time messages: state before, messages, state after, and the
// tool calls and daemon calls they make.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <thread>

#include "app/state.h"
#include "app/update.h"
#include "state_fixture.h"
#include "support/bus_rig.h"
#include "support/fake_tools.h"
#include "support/temp_env.h"

namespace talvio {
namespace {

using test::Bus;
using test::BusRig;
using test::FakeTools;
using Argv = std::vector<std::string>;

struct SwitchCase {
  const char* what;
  Msg msg;
  std::function<bool&(State&)> field;
  const char* tool;
  Argv when_on;  // the call after switching the field on
  Argv when_off;
};

// Each case forces the field off, sends its message twice and settles, so exactly two tool calls
// are expected, on then off. Do not disturb is the inverted row: switching it on writes
// show-banners false. Airplane mode on runs "rfkill block all".
TEST(PrivacyMessages, SwitchesFlipThenTellTheDesktop) {
  const std::vector<SwitchCase> cases = {
      {"do not disturb",
       Msg::ToggleDoNotDisturb{},
       [](State& s) -> bool& { return s.do_not_disturb; },
       "gsettings",
       {"set", "org.gnome.desktop.notifications", "show-banners", "false"},
       {"set", "org.gnome.desktop.notifications", "show-banners", "true"}},
      {"lock screen",
       Msg::ToggleShowOnLockScreen{},
       [](State& s) -> bool& { return s.lock_screen_notifications; },
       "gsettings",
       {"set", "org.gnome.desktop.notifications", "show-in-lock-screen", "true"},
       {"set", "org.gnome.desktop.notifications", "show-in-lock-screen", "false"}},
      {"location",
       Msg::ToggleLocation{},
       [](State& s) -> bool& { return s.location_enabled; },
       "gsettings",
       {"set", "org.gnome.system.location", "enabled", "true"},
       {"set", "org.gnome.system.location", "enabled", "false"}},
      {"airplane",
       Msg::ToggleAirplaneMode{},
       [](State& s) -> bool& { return s.airplane_mode; },
       "rfkill",
       {"block", "all"},
       {"unblock", "all"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh home and fake tool set for each case keep one switch's recorded calls out of the
    // next case's list.
    test::TempHome home;
    FakeTools tools;
    tools.install(c.tool);
    auto path = tools.first_on_path();
    State s = test::make_state();
    // Forcing the field false makes the first message a switch on, whatever make_state chose.
    c.field(s) = false;
    update(s, c.msg);
    EXPECT_TRUE(c.field(s));
    update(s, c.msg);
    EXPECT_FALSE(c.field(s));
    // The field is checked again after settle: once both queued tool calls have run, the switch
    // still holds the last choice, off.
    test::settle(s);
    EXPECT_FALSE(c.field(s));
    // Both calls are recorded in message order, on before off, each with its full argv.
    EXPECT_EQ(tools.calls(c.tool), (std::vector<Argv>{c.when_on, c.when_off}));
  }
}

// The switch shows the wish at once. With no bus, the request cannot reach anyone, and settling
// brings the switch back to off.
TEST(PrivacyMessages, HotspotSwitchComesBackWithoutNetworkManager) {
  test::TempHome home;  // no bus at all: nobody takes the request
  State s = test::make_state();
  update(s, Msg::ToggleHotspot{});
  EXPECT_TRUE(s.hotspot_active);  // the wish, while the request is on its way
  test::settle(s);
  EXPECT_FALSE(s.hotspot_active);
}

// Fixture that starts a mock notification daemon on the session bus. It adds one method,
// SetChannelImportance, which takes two strings and an int ("ssi") and returns nothing, so the
// tests can read back each call's arguments.
class ChannelMessages : public ::testing::Test {
 protected:
  ChannelMessages() {
    rig.start_mock("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                   "org.nelvar.Notifications.Channels", Bus::Session);
    rig.mock_add_method(Bus::Session, "org.freedesktop.Notifications",
                        "/org/freedesktop/Notifications", "org.nelvar.Notifications.Channels",
                        "SetChannelImportance", "ssi", "", "");
  }
  // The mock's recorded argument lists for SetChannelImportance. The tests read them by index in
  // the order the calls were sent: app, channel, importance.
  std::vector<std::vector<sdbus::Variant>> importance_calls() {
    return rig.mock_method_calls(Bus::Session, "org.freedesktop.Notifications",
                                 "/org/freedesktop/Notifications", "SetChannelImportance");
  }
  test::TempHome home;
  BusRig rig{BusRig::Options{false}};
};

// The two rows share the channel id "news", so a toggle must match on both app and channel.
// Toggling org.chat leaves org.mail's row alone.
TEST_F(ChannelMessages, TogglingAListedChannelFlipsItAndTellsTheDaemon) {
  State s = test::make_state();
  s.notif_channels = {{"org.mail", "news", "News", false}, {"org.chat", "news", "News", true}};
  update(s, Msg::ToggleChannelBlocked{"org.chat", "news"});
  EXPECT_FALSE(s.notif_channels[1].blocked);
  EXPECT_FALSE(s.notif_channels[0].blocked);
  update(s, Msg::ToggleChannelBlocked{"org.mail", "news"});
  EXPECT_TRUE(s.notif_channels[0].blocked);
  test::settle(s);

  const auto calls = importance_calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0][0].get<std::string>(), "org.chat");
  // org.chat went from blocked to unblocked and sent -1. org.mail went from unblocked to blocked
  // and sent 0.
  EXPECT_EQ(calls[0][2].get<std::int32_t>(), -1);
  EXPECT_EQ(calls[1][0].get<std::string>(), "org.mail");
  EXPECT_EQ(calls[1][1].get<std::string>(), "news");
  EXPECT_EQ(calls[1][2].get<std::int32_t>(), 0);
}

// Each message misses the one row by a single part, the channel in the first and the app in the
// second. So nothing flips and no daemon call is made.
TEST_F(ChannelMessages, AnUnlistedPairCallsNothing) {
  State s = test::make_state();
  s.notif_channels = {{"org.mail", "news", "News", false}};
  update(s, Msg::ToggleChannelBlocked{"org.mail", "alerts"});
  update(s, Msg::ToggleChannelBlocked{"org.chat", "news"});
  test::settle(s);
  EXPECT_FALSE(s.notif_channels[0].blocked);
  EXPECT_TRUE(importance_calls().empty());
}

// The argv the code uses to read back whether the clock is set automatically.
const Argv kShowNtp = {"show", "-p", "NTP", "--value"};

// Local calendar date. tm_year counts from 1900 and tm_mon from 0, so tm_year 124 with tm_mon 1
// gives year 2024, month 2.
EditDate today() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return EditDate{tm.tm_year + 1900, static_cast<std::uint8_t>(tm.tm_mon + 1),
                  static_cast<std::uint8_t>(tm.tm_mday)};
}

// Each case asks for the opposite of before, but the result follows what timedatectl reports
// afterwards. In "refused off", set-ntp false was sent, yet "yes" keeps NTP on.
TEST(DateTimeMessages, NtpSwitchKeepsWhatTheSystemReportsAndLoadsTheEditorWhenManual) {
  struct Case {
    const char* what;
    bool before;
    const char* reported;
    Argv asked;
  };
  const std::vector<Case> cases = {
      {"switched off", true, "no\n", {"set-ntp", "false"}},
      {"refused off", true, "yes\n", {"set-ntp", "false"}},
      {"refused on", false, "no\n", {"set-ntp", "true"}},
      {"switched on", false, "yes\n", {"set-ntp", "true"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTools tools;
    tools.respond("timedatectl", kShowNtp, c.reported);
    auto path = tools.first_on_path();
    State s = test::make_state();
    s.ntp_enabled = c.before;
    s.datetime_set_failed = true;
    s.date_picker_open = true;
    // The date is taken before and after because midnight may pass during the case; the loaded
    // editor date must equal one of them.
    const EditDate day_before = today();
    update(s, Msg::ToggleNtp{});
    // The switch keeps its old value until the read-back answers.
    EXPECT_EQ(s.ntp_enabled, c.before);  // until the time service has answered
    test::settle(s);
    const bool on = std::string(c.reported) == "yes\n";
    EXPECT_EQ(s.ntp_enabled, on);
    EXPECT_FALSE(s.datetime_set_failed);
    // Exactly two calls: the set-ntp request, then the read-back.
    EXPECT_EQ(tools.calls("timedatectl"), (std::vector<Argv>{c.asked, kShowNtp}));
    if (on) {
      // With NTP on, the editor keeps its default date and the picker stays open. With it off, the
      // editor gets today, the calendar pages to it and the picker closes.
      EXPECT_EQ(s.edit_date, EditDate{});  // the editor is left alone
      EXPECT_TRUE(s.date_picker_open);
    } else {
      const EditDate day_after = today();
      EXPECT_TRUE(s.edit_date == day_before || s.edit_date == day_after);
      EXPECT_EQ(s.calendar_year, s.edit_date.year);
      EXPECT_EQ(s.calendar_month, s.edit_date.month);
      EXPECT_FALSE(s.date_picker_open);
    }
  }
}

// ShowCalendarMonth only pages the calendar. SetDate closes the picker, clears the failure and
// pages the calendar to the chosen date. SetTime clears the failure but leaves the picker as it
// is.
TEST(DateTimeMessages, EditingDateAndTimeClearsTheFailureAndPagesTheCalendar) {
  State s = test::make_state();
  s.date_picker_open = true;
  s.datetime_set_failed = true;
  update(s, Msg::ShowCalendarMonth{2031, 11});
  EXPECT_TRUE(s.date_picker_open);
  EXPECT_EQ(s.edit_date, EditDate{});
  EXPECT_EQ(s.calendar_year, 2031);
  EXPECT_EQ(s.calendar_month, 11);
  EXPECT_TRUE(s.datetime_set_failed);

  update(s, Msg::SetDate{2024, 2, 29});
  EXPECT_FALSE(s.date_picker_open);
  EXPECT_FALSE(s.datetime_set_failed);
  EXPECT_EQ(s.edit_date, (EditDate{2024, 2, 29}));
  EXPECT_EQ(s.calendar_year, 2024);
  EXPECT_EQ(s.calendar_month, 2);

  update(s, Msg::ToggleDatePicker{});
  EXPECT_TRUE(s.date_picker_open);
  s.datetime_set_failed = true;
  update(s, Msg::SetTime{23, 59, 58});
  EXPECT_FALSE(s.datetime_set_failed);
  EXPECT_EQ(s.edit_time, (EditTime{23, 59, 58}));
  EXPECT_TRUE(s.date_picker_open);
}

// A status of 1 means refused and 0 means accepted. The failure flag starts opposite to the
// expected result, so each case must actually change it.
TEST(DateTimeMessages, ApplyingSendsThePaddedTextAndRecordsTheOutcome) {
  for (const auto& [status, failed] : std::vector<std::pair<int, bool>>{{1, true}, {0, false}}) {
    SCOPED_TRACE(status);
    FakeTools tools;
    tools.install("timedatectl", "", status);
    auto path = tools.first_on_path();
    State s = test::make_state();
    s.datetime_set_failed = !failed;
    s.date_picker_open = true;
    // Year 987 and single-digit fields show the padding: the year to four digits, the rest to two,
    // giving "0987-03-07 07:05:03".
    s.edit_date = EditDate{987, 3, 7};
    s.edit_time = EditTime{7, 5, 3};
    update(s, Msg::ApplyDateTime{});
    test::settle(s);
    EXPECT_EQ(tools.calls("timedatectl"), (std::vector<Argv>{{"set-time", "0987-03-07 07:05:03"}}));
    EXPECT_EQ(s.datetime_set_failed, failed);
    // Lengths 10 and 8 are those of "YYYY-MM-DD" and "HH:MM:SS".
    EXPECT_EQ(s.date_text.size(), 10u);  // the clock texts were read again
    EXPECT_EQ(s.time_text.size(), 8u);
    // Applying neither resets the editor nor closes the picker.
    EXPECT_EQ(s.edit_date, (EditDate{987, 3, 7}));
    EXPECT_EQ(s.edit_time, (EditTime{7, 5, 3}));
    EXPECT_TRUE(s.date_picker_open);
  }
}

// Entering the page starts an NTP read whose answer would load today into the editor. An edit made
// while that read is out must survive its answer.
TEST(DateTimeMessages, ADateOrTimeEditedWhileThePagesClockReadIsOutKeepsTheEdit) {
  struct Case {
    const char* what;
    Msg edit;
    EditDate date;
    EditTime time;
  };
  const Case cases[] = {
      {"a date chosen", Msg::SetDate{2031, 11, 5}, EditDate{2031, 11, 5}, EditTime{}},
      {"a time typed", Msg::SetTime{7, 5, 3}, EditDate{}, EditTime{7, 5, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTools tools;
    tools.respond("timedatectl", kShowNtp, "no\n");
    auto path = tools.first_on_path();
    State s = test::make_state();
    s.ntp_enabled = false;
    update(s, Msg::Navigate{Page::DateTime});
    update(s, c.edit);
    test::settle(s);
    // Only the page's one read ran; neither edit calls a tool.
    ASSERT_EQ(tools.calls("timedatectl"), (std::vector<Argv>{kShowNtp}));
    EXPECT_EQ(s.edit_date, c.date);
    EXPECT_EQ(s.edit_time, c.time);
  }
}

TEST(DateTimeMessages, AClockReadWaitingWhenTheTimeIsSetLeavesTheSetsFailureAndValuesShown) {
  // The first visit's read holds the clock's lane; the second visit's read waits behind it when
  // the user sets the time, which the time service refuses.
  FakeTools tools;
  // show waits until a go file appears in FAKE_DIR, up to about 10 s (1000 × 0.01 s), then reports
  // no. set-time exits 1, a refusal.
  tools.install_script("timedatectl", R"(case "$1" in
  show)
    n=0
    while [ ! -e "$FAKE_DIR/go" ] && [ $n -lt 1000 ]; do sleep 0.01; n=$((n + 1)); done
    echo no ;;
  set-time) exit 1 ;;
esac)");
  auto path = tools.first_on_path();
  State s = test::make_state();
  update(s, Msg::Navigate{Page::DateTime});
  // Waits up to about 10 s (2000 × 5 ms) until the first read is recorded, so it surely holds the
  // lane before the second visit.
  for (int i = 0; i < 2000 && tools.calls("timedatectl").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(tools.calls("timedatectl").size(), 1u) << "the first read never started";
  update(s, Msg::GoHome{});
  update(s, Msg::Navigate{Page::DateTime});
  update(s, Msg::SetDate{2031, 11, 5});
  update(s, Msg::SetTime{7, 5, 3});
  update(s, Msg::ApplyDateTime{});
  // Creating the go file releases the blocked read, so every queued call can run.
  talvio::test::write_file(tools.bin_dir() / "go", "");
  test::settle(s);
  // The set falls between the two reads.
  EXPECT_EQ(tools.calls("timedatectl"),
            (std::vector<Argv>{kShowNtp, {"set-time", "2031-11-05 07:05:03"}, kShowNtp}));
  // The failure and the edited values outlive the later read, though a read's answer otherwise
  // clears the failure and reloads the editor.
  EXPECT_TRUE(s.datetime_set_failed);
  EXPECT_EQ(s.edit_date, (EditDate{2031, 11, 5}));
  EXPECT_EQ(s.edit_time, (EditTime{7, 5, 3}));
  EXPECT_FALSE(s.ntp_enabled);
}

}  // namespace
}  // namespace talvio
