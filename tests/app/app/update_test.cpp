// The update function: messages applied to a state, with an injected clock.

#include "app/update.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "app/config.h"
#include "app/poll.h"
#include "app/state.h"
#include "fenra/theme.h"
#include "fenra/translations.h"
#include "state_fixture.h"
#include "support/fake_tools.h"
#include "support/temp_env.h"

namespace talvio {
namespace {

using test::FakeTools;
using test::TempHome;

Clock clock_at(std::uint32_t seconds_of_day) {
  return Clock{[] { return std::chrono::steady_clock::time_point{}; },
               [seconds_of_day] { return seconds_of_day; }};
}

template <std::size_t... Kind>
std::vector<Msg> one_of_each_kind(std::index_sequence<Kind...>) {
  return {Msg(std::variant_alternative_t<Kind, Msg::Variant>{})...};
}

TEST(Messages, EveryKindSurvivesTheToolkitsWrappingAndCopiesDeeply) {
  const auto kinds =
      one_of_each_kind(std::make_index_sequence<std::variant_size_v<Msg::Variant>>());
  for (const auto& msg : kinds) {
    const fenra::Message wrapped = to_message(msg);
    const Msg* back = from_message(wrapped);
    ASSERT_NE(back, nullptr) << msg.value.index();
    EXPECT_EQ(*back, msg) << msg.value.index();
  }
  EXPECT_EQ(*from_message(to_message(Msg::SelectOutput{"DP-1"})), Msg(Msg::SelectOutput{"DP-1"}));

  // A copy owns both texts: dropping the original leaves the copy intact.
  auto original = std::make_unique<Msg>(Msg::ToggleChannelBlocked{"org.app", "alerts"});
  fenra::Message wrapped = to_message(*original);
  Msg copy = *original;
  original.reset();
  EXPECT_EQ(copy, Msg(Msg::ToggleChannelBlocked{"org.app", "alerts"}));
  ASSERT_NE(from_message(wrapped), nullptr);
  EXPECT_EQ(*from_message(wrapped), copy);
  EXPECT_EQ(from_message(fenra::Message::of(1)), nullptr);
}

TEST(Update, NavigationRunsEntryWorkOnlyWhenNotBusy) {
  TempHome home;
  State s = test::make_state();

  // A running scan: only the page changes, the list is not trimmed again.
  s.wifi_scanning = true;
  s.networks = {WifiNetwork{"home", false, true, true, 80}};
  update(s, Msg::Navigate{Page::Wifi});
  EXPECT_EQ(s.page, Page::Wifi);
  EXPECT_EQ(s.networks.size(), 1u);
  EXPECT_FALSE(s.result_rx.pending());

  // Apps are listed once; a later visit keeps the list.
  s.installed_apps = {InstalledApp{"Kept", {"kept"}}};
  update(s, Msg::Navigate{Page::Apps});
  EXPECT_TRUE(s.system_calls.idle());
  EXPECT_EQ(s.installed_apps, (std::vector<InstalledApp>{{"Kept", {"kept"}}}));

  // A channel listing under way starts no second one.
  s.notif_loading = true;
  update(s, Msg::Navigate{Page::Notifications});
  EXPECT_EQ(s.page, Page::Notifications);
  s.notif_loading = false;
  update(s, Msg::Navigate{Page::Notifications});
  EXPECT_TRUE(s.notif_loading);
  EXPECT_TRUE(std::holds_alternative<WorkerResult::NotifApps>(s.result_rx.recv()->value));

  // Monitors: one refresh while busy.
  update(s, Msg::Navigate{Page::Monitors});
  EXPECT_TRUE(s.outputs_busy);
  EXPECT_TRUE(std::holds_alternative<WorkerResult::Outputs>(s.result_rx.recv()->value));
  update(s, Msg::Navigate{Page::Monitors});
  EXPECT_EQ(s.result_rx.pending(), 0u);

  // Sound page: the output level is read from wpctl.
  FakeTools tools;
  tools.respond("wpctl", {"get-volume", "@DEFAULT_AUDIO_SINK@"}, "Volume: 0.40 [MUTED]\n");
  auto path = tools.only_on_path();
  s.volume = 0.9f;
  update(s, Msg::Navigate{Page::Sound});
  EXPECT_EQ(s.volume, 0.9f);  // the page shows what it holds until wpctl has answered
  test::settle(s);
  EXPECT_EQ(s.volume, 0.4f);
  EXPECT_TRUE(s.muted);

  update(s, Msg::GoHome{});
  EXPECT_EQ(s.page, Page::Home);
}

TEST(Update, FirstVisitOfAppsReadsTheUserFolder) {
  TempHome home;
  test::write_file_with_parents(home.home() / ".local/share/applications/mine.desktop",
                                "[Desktop Entry]\nName=Mine Only Here\nExec=mine %u\n");
  State s = test::make_state();
  update(s, Msg::Navigate{Page::Apps});
  test::settle(s);
  EXPECT_NE(std::find(s.installed_apps.begin(), s.installed_apps.end(),
                      InstalledApp{"Mine Only Here", {"mine"}}),
            s.installed_apps.end());
}

// Entering the date and time page refreshes its clock texts at once and asks timedatectl
// whether the clock is set automatically; the answer also fills the manual editor and clears a
// failed clock change.
TEST(Update, EnteringTheDateAndTimePageReadsWhetherTheClockIsSetAutomatically) {
  for (const auto& [out, expected] :
       std::vector<std::pair<std::string, bool>>{{"yes\n", true}, {"no\n", false}, {"", false}}) {
    SCOPED_TRACE(out);
    FakeTools tools;
    tools.install("timedatectl", out);
    auto path = tools.first_on_path();
    State state = test::make_state();
    state.ntp_enabled = !expected;
    state.datetime_set_failed = true;
    state.date_picker_open = true;
    state.date_text.clear();
    update(state, Msg::Navigate{Page::DateTime});
    EXPECT_FALSE(state.date_text.empty());
    test::settle(state);
    EXPECT_EQ(state.ntp_enabled, expected);
    EXPECT_FALSE(state.datetime_set_failed);
    EXPECT_FALSE(state.date_picker_open);
    EXPECT_EQ(state.calendar_year, state.edit_date.year);
    EXPECT_EQ(tools.calls("timedatectl"),
              (std::vector<std::vector<std::string>>{{"show", "-p", "NTP", "--value"}}));
  }
}

TEST(Update, EveryPageEntryThatAsksAToolLeavesTheLoopAtOnce) {
  // Tools that do not answer until the test lets them: entering their pages must not wait for
  // them. (Only the fake tools are on PATH: the wait names its sleep in full.)
  TempHome home;
  FakeTools tools;
  for (const char* tool : {"wpctl", "df", "timedatectl"})
    tools.install_script(tool, R"(while [ ! -e "$FAKE_DIR/go" ]; do /bin/sleep 0.01; done)");
  auto path = tools.only_on_path();
  State s = test::make_state();
  for (Page p : {Page::Sound, Page::Storage, Page::DateTime}) {
    update(s, Msg::Navigate{p});
    EXPECT_EQ(s.page, p);
    EXPECT_FALSE(s.system_calls.idle()) << page_id(p) << ": the tool's answer was waited for";
  }
  test::write_file(tools.bin_dir() / "go", "");
  test::settle(s);
}

TEST(Update, ARestoredPageRunsItsEntryWork) {
  TempHome home;
  FakeTools tools;
  tools.install("df",
                "Filesystem 1-blocks Used Available Capacity Mounted on\n"
                "/dev/root 1000 400 600 40% /\n");
  tools.respond("wpctl", {"get-volume", "@DEFAULT_AUDIO_SINK@"}, "Volume: 0.40 [MUTED]\n");
  test::write_file_with_parents(home.home() / ".local/share/applications/mine.desktop",
                                "[Desktop Entry]\nName=Mine\nExec=mine\n");
  auto path = tools.only_on_path();
  // Pages whose data comes from a posted call show it once the call is done; the others show
  // their busy state while their job runs.
  struct Case {
    const char* id;
    bool posted;
    std::function<bool(const State&)> shows_data;
  };
  const Case cases[] = {
      {"storage", true, [](const State& s) { return s.storage_entries.size() == 1; }},
      {"sound", true, [](const State& s) { return s.volume == 0.4f && s.muted; }},
      {"apps", true, [](const State& s) { return !s.installed_apps.empty(); }},
      {"notifications", false, [](const State& s) { return s.notif_loading; }},
      {"wifi", false, [](const State& s) { return s.wifi_scanning; }},
      {"bluetooth", false, [](const State& s) { return s.bt_scanning; }},
      {"monitors", false, [](const State& s) { return s.outputs_busy; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    State s = test::make_state();
    s.restore_state(std::vector<std::uint8_t>(c.id, c.id + std::strlen(c.id)));
    EXPECT_EQ(page_id(s.page), c.id);
    // Like a start page's, the work waits until the window's first frame is on screen.
    EXPECT_TRUE(s.system_calls.idle());
    EXPECT_FALSE(c.shows_data(s));
    s.first_frame_presented();
    if (c.posted) test::settle(s);
    EXPECT_TRUE(c.shows_data(s));
  }
}

TEST(Update, TheTickAndEnteringAPageOfLiveFactsReadTheDeviceAgain) {
  test::FixtureRoot root;
  root.write("sys/class/backlight/panel/max_brightness", "200\n");
  root.write("sys/class/backlight/panel/brightness", "50\n");
  root.write("sys/class/power_supply/BAT0/type", "Battery\n");
  root.write("sys/class/power_supply/BAT0/energy_full", "4000000\n");
  root.write("sys/class/power_supply/BAT0/cycle_count", "7\n");
  root.write("sys/class/power_supply/AC/type", "Mains\n");
  root.write("sys/class/power_supply/AC/online", "1\n");
  root.write("proc/meminfo", "MemTotal: 1000 kB\nMemAvailable: 400 kB\n");
  root.write("proc/uptime", "123.45 67.8\n");
  struct Case {
    const char* what;
    Msg msg;
    bool reads;
  };
  const Case cases[] = {
      {"tick", Msg::Tick{}, true},
      {"about", Msg::Navigate{Page::About}, true},
      {"battery", Msg::Navigate{Page::Battery}, true},
      {"display", Msg::Navigate{Page::Display}, true},
      {"a page without them", Msg::Navigate{Page::Language}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    State s = test::make_state();
    s.system_root = SystemRoot{root.root()};
    s.brightness = 0.9f;
    s.battery_full_capacity = 1;
    s.battery_cycle_count = 1;
    s.ac_online = false;
    s.mem_used_kb = 1;
    s.uptime_s = 1;
    update(s, c.msg);
    if (!c.reads) {
      EXPECT_FLOAT_EQ(s.brightness, 0.9f);
      EXPECT_EQ(s.uptime_s, 1u);
      continue;
    }
    EXPECT_FLOAT_EQ(s.brightness, 0.25f);
    EXPECT_EQ(s.battery_full_capacity, std::optional<std::uint64_t>(4000000));
    EXPECT_EQ(s.battery_cycle_count, std::optional<std::uint32_t>(7));
    EXPECT_TRUE(s.ac_online);
    EXPECT_EQ(s.mem_used_kb, 600u);
    EXPECT_EQ(s.uptime_s, 123u);
  }
}

TEST(Update, SearchTextIsReplacedAndCleared) {
  State s = test::make_state();
  update(s, Msg::SetSearch{"wi"});
  EXPECT_EQ(s.search, "wi");
  update(s, Msg::SetSearch{""});
  EXPECT_EQ(s.search, "");
}

TEST(Update, AutomaticThemeFollowsTheLocalHour) {
  TempHome home;
  struct Case {
    ThemePreference preference;
    std::uint32_t seconds;
    bool dark;
    const char* stored;
  };
  const Case cases[] = {
      {ThemePreference::Auto, 6 * 3600 + 59 * 60 + 59, true, "auto"},
      {ThemePreference::Auto, 7 * 3600, false, "auto"},
      {ThemePreference::Auto, 18 * 3600 + 59 * 60 + 59, false, "auto"},
      {ThemePreference::Auto, 19 * 3600, true, "auto"},
      {ThemePreference::Auto, 0, true, "auto"},
      {ThemePreference::Light, 0, false, "light"},
      {ThemePreference::Dark, 12 * 3600, true, "dark"},
  };
  State s = test::make_state();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    update(s, Msg::SetThemePreference{c.preference}, clock_at(c.seconds));
    EXPECT_EQ(s.theme_preference, c.preference);
    EXPECT_EQ(fenra::active_theme().dark, c.dark);
    EXPECT_EQ(config_get("theme_mode"), c.stored);
  }
}

TEST(Update, WallpaperVariantAndLanguageAreStored) {
  TempHome home;
  State s = test::make_state();
  update(s, Msg::SetWallpaperVariant{true});
  EXPECT_TRUE(s.wallpaper_dark);
  EXPECT_EQ(config_get("wallpaper_variant"), "dark");
  update(s, Msg::SetWallpaperVariant{false});
  EXPECT_FALSE(s.wallpaper_dark);
  EXPECT_EQ(config_get("wallpaper_variant"), "light");

  update(s, Msg::SetLanguage{"de"});
  EXPECT_EQ(s.language, "de");
  EXPECT_EQ(fenra::current_locale(), "de");
  EXPECT_EQ(config_get("language"), "de");
}

TEST(Update, RepeatedUpdateCheckLeavesOneReceivingEnd) {
  FakeTools tools;  // only a fake dnf: the checks never run the machine's own dnf or apt
  tools.install("dnf");
  auto path = tools.only_on_path();
  State s = test::make_state();
  s.update_status = 7;
  update(s, Msg::CheckUpdates{});
  update(s, Msg::CheckUpdates{});
  // The second press found the first check running and started none: the live channel
  // carries that check's one answer and then closes.
  auto first = s.update_rx.recv();
  ASSERT_TRUE(first.has_value());
  EXPECT_FALSE(s.update_rx.recv().has_value());
  EXPECT_EQ(s.update_status, 7u);  // stored only by the poll hook
  EXPECT_EQ(tools.calls("dnf").size(), 1u);
  // Once the check has ended, the next press starts one.
  poll(s);
  update(s, Msg::CheckUpdates{});
  EXPECT_TRUE(s.update_rx.recv().has_value());
  EXPECT_EQ(tools.calls("dnf").size(), 2u);
}

TEST(Update, LaunchStartsTheCommandWithoutAShell) {
  FakeTools tools;
  tools.install_script("fake-launched", R"(: > "$FAKE_DIR/fake-launched.done")");
  auto path = tools.first_on_path();
  State s = test::make_state();
  update(s, Msg::LaunchApp{{"fake-launched", "--new-window", "a b"}});
  // The program is not waited for by the update: wait here until it has ended.
  const auto done = tools.bin_dir() / "fake-launched.done";
  for (int i = 0; i < 1000 && !std::filesystem::exists(done); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(std::filesystem::exists(done));
  EXPECT_EQ(tools.calls("fake-launched"),
            (std::vector<std::vector<std::string>>{{"--new-window", "a b"}}));
  EXPECT_EQ(s.page, Page::Home);
}

}  // namespace
}  // namespace talvio
