// Settings written to the device, as the messages and the poll hook handle them: what the page
// shows while a write is on its way, after a refusal, after a second tap, and when a read of the
// device that started earlier, or a late answer from start-up, comes in.

#include "app/device_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/state.h"
#include "app/update.h"
#include "log_lines.h"
#include "state_fixture.h"
#include "support/bus_rig.h"
#include "support/compositor_peer.h"
#include "support/end_of_run.h"
#include "support/fake_tools.h"
#include "support/temp_env.h"
#include "system/power.h"

namespace talvio {
namespace {

using test::FakeTools;
using test::LogLines;
using test::TempHome;
using Calls = std::vector<std::vector<std::string>>;

// A setting as the page shows it, as text.
using Shown = std::function<std::string(const State&)>;

std::string yes_no(bool b) {
  return b ? "on" : "off";
}

TEST(DeviceSettings, ARefusedChangeGoesBackAtOnceAndOneLogLineNamesIt) {
  struct Case {
    const char* name;  // as the log names it
    Msg msg;
    const char* tool;
    Shown shown;
  };
  const Case cases[] = {
      {"night light", Msg::ToggleNightLight{}, "gsettings",
       [](const State& s) { return yes_no(s.night_light_enabled); }},
      {"night light temperature", Msg::SetNightLightTemperature{3000}, "gsettings",
       [](const State& s) { return std::to_string(s.night_light_temperature); }},
      {"text scale", Msg::SetTextScale{1.5f}, "gsettings",
       [](const State& s) { return std::to_string(s.text_scale); }},
      {"screen sleep", Msg::SetScreenSleep{600}, "gsettings",
       [](const State& s) { return std::to_string(s.screen_sleep_s); }},
      {"do not disturb", Msg::ToggleDoNotDisturb{}, "gsettings",
       [](const State& s) { return yes_no(s.do_not_disturb); }},
      {"notifications on the lock screen", Msg::ToggleShowOnLockScreen{}, "gsettings",
       [](const State& s) { return yes_no(s.lock_screen_notifications); }},
      {"location services", Msg::ToggleLocation{}, "gsettings",
       [](const State& s) { return yes_no(s.location_enabled); }},
      {"airplane mode", Msg::ToggleAirplaneMode{}, "rfkill",
       [](const State& s) { return yes_no(s.airplane_mode); }},
      {"brightness", Msg::SetBrightness{0.3f}, "brightnessctl",
       [](const State& s) { return std::to_string(s.brightness); }},
      {"output volume", Msg::SetVolume{0.2f}, "wpctl",
       [](const State& s) { return std::to_string(s.volume); }},
      {"output mute", Msg::ToggleMute{}, "wpctl", [](const State& s) { return yes_no(s.muted); }},
      {"input mute", Msg::ToggleMicMute{}, "wpctl",
       [](const State& s) { return yes_no(s.mic_muted); }},
      {"screen rotation", Msg::SelectRotation{2}, "kolm",
       [](const State& s) { return std::to_string(s.rotation_combo.selected.at(0)); }},
  };
  TempHome home;
  for (const auto& c : cases) {
    for (const int status : {1, 0}) {
      SCOPED_TRACE(std::string(c.name) + (status == 0 ? ", taken" : ", refused"));
      FakeTools tools;
      tools.install(c.tool, "", status, status == 0 ? "" : "refused\n");
      const auto path = tools.only_on_path();
      LogLines log;
      State s = test::make_state();
      const std::string before = c.shown(s);
      update(s, c.msg);
      const std::string asked = c.shown(s);
      EXPECT_NE(asked, before) << "the page does not show the value on its way";
      test::settle(s);
      EXPECT_EQ(tools.calls(c.tool).size(), 1u);
      EXPECT_EQ(c.shown(s), status == 0 ? asked : before);
      EXPECT_EQ(log.count(std::string(c.name) + ": the device did not take the change"),
                status == 0 ? 0u : 1u)
          << log.text();
    }
  }
}

TEST(DeviceSettings, ATapWhileTheFirstIsOnItsWayWaitsForItAndNoValueGoesTwice) {
  const std::string color = "org.gnome.settings-daemon.plugins.color";
  const std::vector<std::string> show_ntp = {"show", "-p", "NTP", "--value"};
  struct Case {
    const char* what;
    std::vector<Msg> taps;
    const char* tool;
    Calls sent;
    Shown shown;
    std::string ends;
  };
  const Case cases[] = {
      {"two taps",
       {Msg::ToggleNightLight{}, Msg::ToggleNightLight{}},
       "gsettings",
       Calls{{"set", color, "night-light-enabled", "true"},
             {"set", color, "night-light-enabled", "false"}},
       [](const State& s) { return yes_no(s.night_light_enabled); },
       "off"},
      {"three taps",
       {Msg::ToggleNightLight{}, Msg::ToggleNightLight{}, Msg::ToggleNightLight{}},
       "gsettings",
       Calls{{"set", color, "night-light-enabled", "true"}},
       [](const State& s) { return yes_no(s.night_light_enabled); },
       "on"},
      // Automatic time shows what the time service holds: a second tap before its answer asks
      // for the same change again.
      {"automatic time tapped twice",
       {Msg::ToggleNtp{}, Msg::ToggleNtp{}},
       "timedatectl",
       Calls{{"set-ntp", "false"}, show_ntp},
       [](const State& s) { return yes_no(s.ntp_enabled); },
       "off"},
      {"one power mode chosen twice",
       {Msg::SetPowerProfile{"performance"}, Msg::SetPowerProfile{"performance"}},
       "powerprofilesctl",
       Calls{{"set", "performance"}},
       [](const State& s) { return s.power_profile; },
       "performance"},
      {"a slider dragged on",
       {Msg::SetScreenSleep{60}, Msg::SetScreenSleep{120}, Msg::SetScreenSleep{180}},
       "gsettings",
       Calls{
           {"set", "org.gnome.settings-daemon.plugins.power", "sleep-inactive-ac-timeout", "60"},
           {"set", "org.gnome.settings-daemon.plugins.power", "sleep-inactive-ac-timeout", "180"}},
       [](const State& s) { return std::to_string(s.screen_sleep_s); },
       "180"},
  };
  TempHome home;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTools tools;
    tools.install(c.tool);
    tools.respond("timedatectl", show_ntp, "no\n");
    const auto path = tools.only_on_path();
    State s = test::make_state();
    s.night_light_enabled = false;
    s.ntp_enabled = true;
    s.power_profile = "balanced";
    // No answer is taken in between: every tap after the first finds its write on its way.
    for (const auto& tap : c.taps) update(s, tap);
    test::settle(s);
    EXPECT_EQ(tools.calls(c.tool), c.sent);
    EXPECT_EQ(c.shown(s), c.ends);
  }
}

TEST(DeviceSettings, OnOneSideOfSoundTheDefaultDeviceAndTheOtherChangesReachTheToolInOrder) {
  const std::string sink = "@DEFAULT_AUDIO_SINK@", source = "@DEFAULT_AUDIO_SOURCE@";
  const auto output = [](std::uint32_t id) { return Msg{Msg::SetDefaultSink{id}}; };
  const auto input = [](std::uint32_t id) { return Msg{Msg::SetDefaultSource{id}}; };
  const auto device = [](std::uint32_t id) {
    return std::vector<std::string>{"set-default", std::to_string(id)};
  };
  std::vector<Msg> ten_taps;
  for (int i = 0; i < 10; ++i) ten_taps.push_back(output(i % 2 == 0 ? 48 : 50));
  ten_taps.push_back(Msg::ToggleMute{});
  struct Case {
    const char* what;
    std::vector<Msg> taps;
    bool window_closes;  // right after the taps, with no answer taken in
    Calls sent;          // the changes the tool ran, in order
  };
  const Case cases[] = {
      {"a mute after two devices",
       {output(48), output(50), Msg::ToggleMute{}},
       false,
       {device(48), device(50), {"set-mute", sink, "1"}}},
      {"a device after a mute",
       {output(48), Msg::ToggleMute{}, output(50)},
       false,
       {device(48), {"set-mute", sink, "1"}, device(50)}},
      {"a volume between devices",
       {output(48), output(50), Msg::SetVolume{0.3f}, output(47)},
       false,
       {device(48), device(50), {"set-volume", sink, "0.30"}, device(47)}},
      {"a device while a second mute waits",
       {output(48), Msg::ToggleMute{}, Msg::ToggleMute{}, output(50)},
       false,
       {device(48), {"set-mute", sink, "1"}, {"set-mute", sink, "0"}, device(50)}},
      {"ten taps on devices, then a mute",
       ten_taps,
       false,
       {device(48), device(50), {"set-mute", sink, "1"}}},
      {"the input's mute after two devices",
       {input(61), input(62), Msg::ToggleMicMute{}},
       false,
       {device(61), device(62), {"set-mute", source, "1"}}},
      {"the input's volume after two devices",
       {input(61), input(62), Msg::SetMicVolume{0.4f}},
       false,
       {device(61), device(62), {"set-volume", source, "0.40"}}},
      {"a mute after two devices as the window closes",
       {output(48), output(50), Msg::ToggleMute{}},
       true,
       {device(48), device(50), {"set-mute", sink, "1"}}},
  };
  TempHome home;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTools tools;
    tools.install("wpctl");
    const auto path = tools.only_on_path();
    State s = test::make_state();
    s.sinks = {{"Speaker", 47, true}, {"USB Headphones", 48, false}, {"HDMI Monitor", 50, false}};
    s.sources = {{"Microphone", 60, true}, {"Headset Mic", 61, false}, {"Webcam Mic", 62, false}};
    // No answer is taken in between: every device tap after the first finds one on its way.
    for (const auto& tap : c.taps) update(s, tap);
    if (c.window_closes) {
      test::EndOfRun end;
      s.run_ended();
    } else {
      test::settle(s);
    }
    Calls changes = tools.calls("wpctl");
    std::erase_if(changes, [](const auto& call) { return call.at(0).rfind("set-", 0) != 0; });
    EXPECT_EQ(changes, c.sent);
  }
}

// A sweep of the device that started before the user's change: what it found for that setting
// is older than the change.
void start_sweep(State& s) {
  s.snapshot_running = true;
  s.snapshot_read_from = s.setting_writes.read_starts();
}

TEST(DeviceSettings, ASweepStartedBeforeTheLastAnswerLeavesTheSettingAsAnswered) {
  struct Case {
    const char* what;
    Msg msg;
    const char* tool;
    std::function<void(SystemSnapshot&, State&)> found;  // what the sweep found, as it was before
    Shown shown;
  };
  const Case cases[] = {
      {"power mode", Msg::SetPowerProfile{"performance"}, "powerprofilesctl",
       [](SystemSnapshot& snap, State& s) { snap.power_profile = s.power_profile; },
       [](const State& s) { return s.power_profile; }},
      {"night light", Msg::ToggleNightLight{}, "gsettings",
       [](SystemSnapshot& snap, State& s) { snap.night_light_enabled = s.night_light_enabled; },
       [](const State& s) { return yes_no(s.night_light_enabled); }},
      {"airplane mode", Msg::ToggleAirplaneMode{}, "rfkill",
       [](SystemSnapshot& snap, State& s) { snap.airplane_mode = s.airplane_mode; },
       [](const State& s) { return yes_no(s.airplane_mode); }},
      {"output mute", Msg::ToggleMute{}, "wpctl",
       [](SystemSnapshot& snap, State& s) { snap.muted = s.muted; },
       [](const State& s) { return yes_no(s.muted); }},
  };
  TempHome home;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTools tools;
    tools.install(c.tool);
    const auto path = tools.only_on_path();
    State s = test::make_state();
    s.power_profile = "balanced";
    SystemSnapshot old_sweep;
    c.found(old_sweep, s);
    const std::string before = c.shown(s);

    // Sweeps started before the change and while it is on its way; both land after its answer.
    start_sweep(s);
    update(s, c.msg);
    const auto on_its_way = s.setting_writes.read_starts();
    test::settle(s);
    const std::string taken = c.shown(s);
    ASSERT_NE(taken, before);
    s.snapshot_tx.send(old_sweep);
    (void)test::take_arrivals(s);
    EXPECT_EQ(c.shown(s), taken) << "an older sweep put back the value from before";
    s.snapshot_running = true;
    s.snapshot_read_from = on_its_way;
    s.snapshot_tx.send(old_sweep);
    (void)test::take_arrivals(s);
    EXPECT_EQ(c.shown(s), taken);

    // A sweep started after the answer is what the device holds now, whoever changed it.
    start_sweep(s);
    s.snapshot_tx.send(old_sweep);
    (void)test::take_arrivals(s);
    EXPECT_EQ(c.shown(s), before);
  }
}

TEST(DeviceSettings, TheBacklightIsNotReadBackWhileALevelIsOnItsWay) {
  TempHome home;
  test::FixtureRoot root;
  root.write("sys/class/backlight/panel/max_brightness", "200\n");
  root.write("sys/class/backlight/panel/brightness", "50\n");
  FakeTools tools;
  // brightnessctl that takes its time, so the level is still on its way at the next tick. The
  // system's own tools stay on the path after it: its wait needs `sleep`.
  tools.install_script("brightnessctl", R"(while [ ! -e "$FAKE_DIR/go" ]; do sleep 0.01; done)");
  const auto path = tools.first_on_path();
  State s = test::make_state();
  s.system_root = SystemRoot{root.root()};
  update(s, Msg::SetBrightness{0.8f});
  update(s, Msg::Tick{});
  EXPECT_FLOAT_EQ(s.brightness, 0.8f);
  test::write_file(tools.bin_dir() / "go", "");
  test::settle(s);
  EXPECT_FLOAT_EQ(s.brightness, 0.8f);
  // Once answered, the next tick reads the backlight as it is.
  update(s, Msg::Tick{});
  EXPECT_FLOAT_EQ(s.brightness, 0.25f);
}

TEST(DeviceSettings, StartUpAnswersNeverReplaceAValueSetMeanwhile) {
  TempHome home;
  test::BusRig rig;
  rig.start_mock(kPowerManagerService, kPowerManagerPath, kPowerManagerInterface,
                 test::Bus::System);
  rig.mock_add_method(test::Bus::System, kPowerManagerService, kPowerManagerPath,
                      kPowerManagerInterface, "SetPolicy", "a{sv}", "", "");
  struct Case {
    const char* what;
    std::vector<Msg> meanwhile;
    std::uint32_t warn, suspend;
    float scale;
  };
  const Case cases[] = {
      {"nothing set meanwhile: the answers are taken", {}, 5, 3, 2.0f},
      {"the warning level set meanwhile", {Msg::SetBatteryWarn{15}}, 15, 3, 2.0f},
      {"the suspend level dragged and set meanwhile",
       {Msg::PreviewBatterySuspend{2}, Msg::PreviewBatterySuspend{8}, Msg::SetBatterySuspend{8}},
       5,
       8,
       2.0f},
      {"the interface scale set meanwhile", {Msg::SetDisplayScale{1.5f}}, 5, 3, 1.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::CompositorPeer compositor({"{}\n"});
    compositor.export_env();
    State s = test::make_state();
    // The start-up reads go out; the user changes values, which are taken, before they answer.
    const ReadStamp asked_at = s.setting_writes.read_starts();
    for (const auto& m : c.meanwhile) update(s, m);
    test::settle(s);
    s.result_tx.send(WorkerResult::PowerPolicy{5, 3, asked_at});
    s.result_tx.send(WorkerResult::DisplayScale{2.0f, asked_at});
    (void)test::take_arrivals(s);
    EXPECT_EQ(s.battery_warn_percent, c.warn);
    EXPECT_EQ(s.battery_suspend_percent, c.suspend);
    EXPECT_FLOAT_EQ(s.display_scale, c.scale);
  }
}

TEST(DeviceSettings, ARefusedChangeShowsTheStartUpAnswerThatCameWhileItWasOnItsWay) {
  TempHome home;
  // A power manager that refuses every change, and no compositor to take a scale.
  test::BusRig rig;
  rig.start_mock(kPowerManagerService, kPowerManagerPath, kPowerManagerInterface,
                 test::Bus::System);
  rig.mock_add_method(test::Bus::System, kPowerManagerService, kPowerManagerPath,
                      kPowerManagerInterface, "SetPolicy", "a{sv}", "",
                      "raise dbus.exceptions.DBusException('not allowed', "
                      "name='org.freedesktop.DBus.Error.AccessDenied')");
  test::TempDir runtime("no-compositor");
  test::ScopedEnv runtime_env("XDG_RUNTIME_DIR", runtime.path().string());
  struct Case {
    const char* what;
    Msg msg;
    Shown shown;
    std::string reported;  // what the start-up answer said
  };
  const Case cases[] = {
      {"the warning level", Msg::SetBatteryWarn{15},
       [](const State& s) { return std::to_string(s.battery_warn_percent); }, "5"},
      {"the interface scale", Msg::SetDisplayScale{1.5f},
       [](const State& s) { return std::to_string(s.display_scale); }, std::to_string(2.0f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    State s = test::make_state();
    // The start-up reads go out; their answers come in once the user's change is on its way.
    const ReadStamp asked_at = s.setting_writes.read_starts();
    s.result_tx.send(WorkerResult::PowerPolicy{5, 3, asked_at});
    s.result_tx.send(WorkerResult::DisplayScale{2.0f, asked_at});
    update(s, c.msg);
    EXPECT_NE(c.shown(s), c.reported) << "the page does not show the value on its way";
    test::settle(s);
    EXPECT_EQ(c.shown(s), c.reported);
  }
}

TEST(DeviceSettings, AChannelListingOlderThanATapKeepsTheTap) {
  TempHome home;
  test::BusRig rig(test::BusRig::Options{false});
  rig.start_mock("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                 "org.nelvar.Notifications.Channels", test::Bus::Session);
  rig.mock_add_method(test::Bus::Session, "org.freedesktop.Notifications",
                      "/org/freedesktop/Notifications", "org.nelvar.Notifications.Channels",
                      "SetChannelImportance", "ssi", "", "");
  State s = test::make_state();
  s.notif_channels = {{"org.chat", "news", "News", false}};
  const ReadStamp listed_at = s.setting_writes.read_starts();
  update(s, Msg::ToggleChannelBlocked{"org.chat", "news"});
  test::settle(s);
  EXPECT_TRUE(s.notif_channels[0].blocked);
  s.result_tx.send(WorkerResult::NotifApps{{{"org.chat", "news", "News", false}}, listed_at});
  (void)test::take_arrivals(s);
  EXPECT_TRUE(s.notif_channels[0].blocked);
  // A listing started afterwards shows what the daemon holds.
  s.result_tx.send(WorkerResult::NotifApps{{{"org.chat", "news", "News", false}},
                                           s.setting_writes.read_starts()});
  (void)test::take_arrivals(s);
  EXPECT_FALSE(s.notif_channels[0].blocked);
}

TEST(DeviceSettings, AScreenSwitchOffCountsAsDarkUntilAListingShowsItOrTheSettleTimeHasPassed) {
  // The panel is off and two external monitors are lit. The first one's switch-off is answered
  // by its job's last result, then the sweeps list the outputs again now and then.
  enum class Listed { Off, Lit, Gone, TimedOut };
  struct Case {
    const char* what;
    Listed answer;  // the job's last result
    // Each later listing: how long after the answer it is taken in, and what it shows.
    std::vector<std::pair<std::chrono::seconds, Listed>> sweeps;
    // Whether the first screen counts as dark after the answer, then after each sweep.
    std::vector<bool> dark;
  };
  using std::chrono::seconds;
  const Case cases[] = {
      {"listed off: settled at once", Listed::Off, {{seconds(5), Listed::Off}}, {false, false}},
      {"no longer listed: settled at once", Listed::Gone, {}, {false}},
      {"listed lit: in doubt until a listing shows it off",
       Listed::Lit,
       {{seconds(5), Listed::Lit}, {seconds(20), Listed::Off}},
       {true, true, false}},
      {"listed lit: in doubt for the settle time while the listings show it lit",
       Listed::Lit,
       {{seconds(5), Listed::Lit},
        {kSwitchOffSettleTime - seconds(1), Listed::Lit},
        {kSwitchOffSettleTime, Listed::Lit}},
       {true, true, true, false}},
      {"listed lit, then no longer listed",
       Listed::Lit,
       {{seconds(5), Listed::Gone}},
       {true, false}},
      {"no listing in time: in doubt until a listing shows it off",
       Listed::TimedOut,
       {{seconds(5), Listed::Lit}, {seconds(10), Listed::Off}},
       {true, true, false}},
      {"no listing in time, then lit for the settle time",
       Listed::TimedOut,
       {{seconds(5), Listed::Lit}, {kSwitchOffSettleTime, Listed::Lit}},
       {true, true, false}},
  };
  const auto listing = [](Listed first) {
    OutputList list;
    list.extend = true;
    for (const char* connector : {"eDP-1", "HDMI-A-1", "DP-1"}) {
      Output o;
      o.connector = connector;
      o.primary = o.connector == "eDP-1";
      o.enabled = !o.primary;
      if (o.connector == "HDMI-A-1") {
        if (first == Listed::Gone) continue;
        o.enabled = first == Listed::Lit;
      }
      list.outputs.push_back(std::move(o));
    }
    return list;
  };
  const Instant answered_at{std::chrono::hours(1)};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogLines log;
    State s = test::make_state();
    s.outputs = listing(Listed::Lit).outputs;
    s.extend_displays = true;
    const SettingId id{SettingKind::OutputEnabled, "HDMI-A-1"};
    const auto write = s.setting_writes.ask(id, false, true);
    ASSERT_TRUE(write);
    const auto shown_lit = [&] {
      const auto it = std::find_if(s.outputs.begin(), s.outputs.end(),
                                   [](const Output& o) { return o.connector == "HDMI-A-1"; });
      return it != s.outputs.end() && it->enabled;
    };
    const auto check = [&](Listed listed, bool dark) {
      EXPECT_EQ(screens_going_dark(s),
                dark ? std::vector<std::string>{"HDMI-A-1"} : std::vector<std::string>{});
      EXPECT_EQ(s.switch_offs_in_doubt.contains("HDMI-A-1"), dark);
      // The page shows what the latest listing says.
      if (listed != Listed::TimedOut) {
        EXPECT_EQ(shown_lit(), listed == Listed::Lit);
      }
    };
    if (c.answer == Listed::TimedOut) {
      settle_unlisted(s, write->ticket, true, answered_at);
    } else {
      take_outputs_listing(s, listing(c.answer), s.setting_writes.read_starts(), write->ticket,
                           answered_at);
    }
    check(c.answer, c.dark.at(0));
    ASSERT_EQ(c.sweeps.size() + 1, c.dark.size());
    for (std::size_t i = 0; i < c.sweeps.size(); ++i) {
      SCOPED_TRACE(i);
      const auto [after, listed] = c.sweeps[i];
      take_outputs_listing(s, listing(listed), s.setting_writes.read_starts(), std::nullopt,
                           answered_at + after);
      check(listed, c.dark.at(i + 1));
    }
    // The compositor was not said to refuse anything.
    EXPECT_EQ(log.count("did not take the change"), 0u) << log.text();
  }
}

TEST(DeviceSettings, AtTheEndOfTheRunTheValueWaitingBehindAWriteIsWrittenAfterIt) {
  TempHome home;
  FakeTools tools;
  tools.install("gsettings");
  const auto path = tools.only_on_path();
  State s = test::make_state();
  s.night_light_enabled = false;
  update(s, Msg::ToggleNightLight{});
  s.system_calls.wait_idle();  // written; its answer is not taken in before the window closes
  update(s, Msg::ToggleNightLight{});
  EXPECT_FALSE(s.night_light_enabled);
  {
    // The window closes: the toolkit starts no tool but a change's, then the state hears of it.
    test::EndOfRun end;
    s.run_ended();
  }
  const std::string color = "org.gnome.settings-daemon.plugins.color";
  EXPECT_EQ(tools.calls("gsettings"), (Calls{{"set", color, "night-light-enabled", "true"},
                                             {"set", color, "night-light-enabled", "false"}}));
}

}  // namespace
}  // namespace talvio
