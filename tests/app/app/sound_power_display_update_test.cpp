// Sound, power and display messages: the state before, the messages, the state after, and what
// each committing message wrote to the system (tool arguments, compositor requests, bus calls).

#include <gtest/gtest.h>

#include "../system/tool_fixture.h"
#include "app/state.h"
#include "app/update.h"
#include "state_fixture.h"
#include "support/bus_rig.h"
#include "support/compositor_peer.h"
#include "support/fake_tools.h"
#include "support/temp_env.h"
#include "system/power.h"

namespace talvio {
namespace {

using test::FakeTools;
using test::TempHome;
using Calls = std::vector<std::vector<std::string>>;

// Drives update() with sound, display and power messages against fake command-line tools, a test
// compositor peer and a mock system-bus service, then checks both the State fields and the exact
// calls each side recorded. Each test builds a fresh State with make_state, changes a few fields,
// sends messages, and calls settle before checking what was written. The value returned by
// only_on_path is kept alive for the whole test, and a tool the test does not install is absent
// from PATH. kSink and kSource are the device names every wpctl volume and mute call is expected
// to carry.
constexpr const char* kSink = "@DEFAULT_AUDIO_SINK@";
constexpr const char* kSource = "@DEFAULT_AUDIO_SOURCE@";

// Fake wpctl answering from recorded outputs; the default sink reads muted at 0.40.
void install_recorded_wpctl(FakeTools& tools) {
  // Each answer is keyed by its exact argument list, so the sink and source get-volume calls
  // answer differently; the tests below read the source as 0.55 and unmuted, and the status
  // listing as four sinks and three sources.
  tools.respond("wpctl", {"status"}, test::tool_fixture("wpctl/status-several.txt"));
  tools.respond("wpctl", {"get-volume", kSink}, test::tool_fixture("wpctl/get-volume-muted.txt"));
  tools.respond("wpctl", {"get-volume", kSource}, test::tool_fixture("wpctl/get-volume.txt"));
}

TEST(SoundMessages, VolumeAndMuteAreStoredThenWritten) {
  TempHome home;
  FakeTools tools;
  tools.install("wpctl");
  const auto path = tools.only_on_path();
  State s = test::make_state();
  s.volume = 0.5f;
  s.muted = false;
  s.mic_volume = 0.5f;
  s.mic_muted = true;

  // Worked values: 0.456 is stored as given but written with two decimals as 0.46, and 1.0 is
  // written as 1.00; five messages give five wpctl calls, in message order.
  update(s, Msg::SetVolume{0.456f});
  // muted starts false, so this toggle sends 1 and the second toggle of the sink sends 0 again.
  update(s, Msg::ToggleMute{});
  update(s, Msg::SetMicVolume{1.0f});
  // mic_muted starts true, so this one toggle sends 0 for the source.
  update(s, Msg::ToggleMicMute{});
  update(s, Msg::ToggleMute{});
  test::settle(s);

  EXPECT_FLOAT_EQ(s.volume, 0.456f);
  EXPECT_FALSE(s.muted);
  EXPECT_FLOAT_EQ(s.mic_volume, 1.0f);
  EXPECT_FALSE(s.mic_muted);
  EXPECT_EQ(tools.calls("wpctl"), (Calls{
                                      {"set-volume", kSink, "0.46"},
                                      {"set-mute", kSink, "1"},
                                      {"set-volume", kSource, "1.00"},
                                      {"set-mute", kSource, "0"},
                                      {"set-mute", kSink, "0"},
                                  }));
}

TEST(SoundMessages, ChoosingDefaultDeviceRereadsListsAndOnlyItsOwnVolume) {
  TempHome home;
  FakeTools tools;
  install_recorded_wpctl(tools);
  const auto path = tools.only_on_path();

  State s = test::make_state();
  s.mic_volume = 0.9f;
  s.mic_muted = true;
  // Choosing a sink writes set-default, then rereads the lists with status and reads only the sink
  // volume, yet the sources list is still filled from that same status.
  update(s, Msg::SetDefaultSink{52});
  test::settle(s);
  EXPECT_EQ(s.sinks.size(), 4u);
  EXPECT_EQ(s.sources.size(), 3u);
  EXPECT_FLOAT_EQ(s.volume, 0.40f);
  EXPECT_TRUE(s.muted);
  EXPECT_FLOAT_EQ(s.mic_volume, 0.9f);  // the input side is not read again
  EXPECT_TRUE(s.mic_muted);
  EXPECT_EQ(tools.calls("wpctl"),
            (Calls{{"set-default", "52"}, {"status"}, {"get-volume", kSink}}));

  State t = test::make_state();
  t.volume = 0.2f;
  update(t, Msg::SetDefaultSource{48});
  test::settle(t);
  EXPECT_EQ(t.sources.at(1), (AudioDevice{"Built-in Audio Primary Microphone", 50, true}));
  EXPECT_FLOAT_EQ(t.mic_volume, 0.55f);
  EXPECT_FALSE(t.mic_muted);
  EXPECT_FLOAT_EQ(t.volume, 0.2f);
  // The same FakeTools served both states, so 6 is the three calls made for s plus set-default,
  // status and get-volume for the source.
  EXPECT_EQ(tools.calls("wpctl").size(), 6u);
  EXPECT_EQ(tools.calls("wpctl").back(), (std::vector<std::string>{"get-volume", kSource}));
}

// Matches the sinks in the recorded status, with the speaker (49) flagged default, so a test can
// start from a listed state without a read.
std::vector<AudioDevice> recorded_sinks() {
  return {{"Built-in Audio Earpiece", 47, false},
          {"Built-in Audio Speaker", 49, true},
          {"USB Audio Device Analog Stereo", 52, false},
          {"WH-1000XM4", 79, false}};
}

// Returns the id of the first device flagged default, or nullopt when none is, so an empty list
// and a list with no default both compare equal to a nullopt last tap.
std::optional<std::uint32_t> marked_default(const std::vector<AudioDevice>& devices) {
  for (const auto& d : devices)
    if (d.is_default) return d.id;
  return std::nullopt;
}

// The calls that change something, in the order the tool saw them.
Calls changes_of(const Calls& calls) {
  Calls out;
  for (const auto& c : calls)
    if (c.at(0).rfind("set-", 0) == 0) out.push_back(c);
  return out;
}

TEST(SoundMessages, TapsOnDeviceRowsWhileOneIsBeingSetLeaveOnlyTheLastChoiceWaiting) {
  struct Case {
    const char* what;
    std::vector<Msg> taps;
    Calls sent;
  };
  const Msg::SetDefaultSink earpiece{47}, usb{52}, headphones{79};
  // In each case the first tap's write goes out at once and later taps only replace the one choice
  // waiting behind it. For 47,52,79,47,52,79 the waiting choice ends as 79, so only 47 and 79 are
  // sent; for 47,52,47 it ends as 47, the write already sent, so nothing follows. A mute sent
  // while 47 is being set goes before the waiting 79, and sink and source choices wait separately.
  const Case cases[] = {
      {"one tap", {usb}, {{"set-default", "52"}}},
      {"the last of many taps is set next",
       {earpiece, usb, headphones, earpiece, usb, headphones},
       {{"set-default", "47"}, {"set-default", "79"}}},
      {"a tap for the device being set adds nothing",
       {earpiece, usb, earpiece},
       {{"set-default", "47"}}},
      {"a mute between taps keeps its place",
       {earpiece, Msg::ToggleMute{}, usb, headphones},
       {{"set-default", "47"}, {"set-mute", kSink, "1"}, {"set-default", "79"}}},
      {"each side waits on its own",
       {earpiece, Msg::SetDefaultSource{53}, usb, Msg::SetDefaultSource{48}, headphones},
       {{"set-default", "47"},
        {"set-default", "53"},
        {"set-default", "79"},
        {"set-default", "48"}}},
  };
  TempHome home;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTools tools;
    install_recorded_wpctl(tools);
    const auto path = tools.only_on_path();
    State s = test::make_state();
    // Starting from listed sinks lets marked_default see the tapped row change before any answer
    // arrives.
    s.sinks = recorded_sinks();
    std::optional<std::uint32_t> last_tapped;
    // No answer is taken in between: every tap after the first finds its write on its way.
    for (const auto& tap : c.taps) {
      update(s, tap);
      // Only sink taps count here; a source choice or a mute leaves last_tapped at the previous
      // sink.
      if (const auto* sink = std::get_if<Msg::SetDefaultSink>(&tap.value)) last_tapped = sink->id;
    }
    // The row tapped last shows as the default at once.
    EXPECT_EQ(marked_default(s.sinks), last_tapped);
    test::settle(s);
    EXPECT_EQ(changes_of(tools.calls("wpctl")), c.sent);
  }
}

TEST(SoundMessages, AListingStartedBeforeTheDefaultDeviceWasSetKeepsTheRowTapped) {
  TempHome home;
  FakeTools tools;
  install_recorded_wpctl(tools);
  const auto path = tools.only_on_path();
  State s = test::make_state();
  s.sinks = recorded_sinks();
  // Taken before the write, this stamp marks the listing sent below as one begun before the
  // default was set.
  const ReadStamp listed_at = s.setting_writes.read_starts();
  update(s, Msg::SetDefaultSink{52});
  // The sound page's read was on its way: it lists the speaker as the default.
  s.result_tx.send(WorkerResult::Audio{recorded_sinks(), {}, 0.5f, 0.5f, false, false, listed_at});
  (void)test::take_arrivals(s);
  // The arrival still flags 49, yet 52 stays marked because the listing's stamp is older than the
  // write.
  EXPECT_EQ(marked_default(s.sinks), 52u);
  // The listing read once the answer is in shows what the audio server made the default.
  test::settle(s);
  EXPECT_EQ(marked_default(s.sinks), 49u);
}

TEST(SoundMessages, EnteringTheSoundPageReadsListsAndBothVolumes) {
  TempHome home;
  FakeTools tools;
  install_recorded_wpctl(tools);
  const auto path = tools.only_on_path();
  State s = test::make_state();
  // The page changes at once; the reads need settle, and unlike choosing a default device,
  // entering the page reads both volumes.
  update(s, Msg::Navigate{Page::Sound});
  EXPECT_EQ(s.page, Page::Sound);
  test::settle(s);
  EXPECT_EQ(s.sinks.at(1), (AudioDevice{"Built-in Audio Speaker", 49, true}));
  EXPECT_EQ(s.sources.size(), 3u);
  EXPECT_TRUE(s.muted);
  EXPECT_FLOAT_EQ(s.mic_volume, 0.55f);
  EXPECT_EQ(tools.calls("wpctl"),
            (Calls{{"status"}, {"get-volume", kSink}, {"get-volume", kSource}}));
}

TEST(DisplayMessages, DesktopSettingsAreStoredThenWritten) {
  TempHome home;
  FakeTools tools;
  for (const char* tool : {"gsettings", "brightnessctl", "kolm"}) tools.install(tool);
  const auto path = tools.only_on_path();
  State s = test::make_state();
  s.night_light_enabled = false;
  s.text_scale = 1.0f;

  update(s, Msg::SetBrightness{0.42f});
  update(s, Msg::ToggleNightLight{});
  update(s, Msg::SetNightLightTemperature{3500});
  // A preview changes text_scale in State but writes nothing, as the count of two gsettings calls
  // shows; the later SetTextScale{1.25} replaces the 1.3 preview and is the only scale written.
  update(s, Msg::PreviewTextScale{1.3f});
  EXPECT_FLOAT_EQ(s.text_scale, 1.3f);
  test::settle(s);
  EXPECT_EQ(tools.calls("gsettings").size(), 2u);  // a preview writes nothing
  update(s, Msg::SetTextScale{1.25f});
  update(s, Msg::SetScreenSleep{300});
  test::settle(s);

  EXPECT_FLOAT_EQ(s.brightness, 0.42f);
  EXPECT_TRUE(s.night_light_enabled);
  EXPECT_EQ(s.night_light_temperature, 3500u);
  EXPECT_FLOAT_EQ(s.text_scale, 1.25f);
  EXPECT_EQ(s.screen_sleep_s, 300u);
  // The 0.42 brightness is written as a whole percentage, 42%.
  EXPECT_EQ(tools.calls("brightnessctl"), (Calls{{"set", "42%"}}));
  const std::string color = "org.gnome.settings-daemon.plugins.color";
  // The gsettings writes follow message order; 3500 and 300 are written as integers, the text
  // factor with two decimals.
  EXPECT_EQ(
      tools.calls("gsettings"),
      (Calls{
          {"set", color, "night-light-enabled", "true"},
          {"set", color, "night-light-temperature", "3500"},
          {"set", "org.gnome.desktop.interface", "text-scaling-factor", "1.25"},
          {"set", "org.gnome.settings-daemon.plugins.power", "sleep-inactive-ac-timeout", "300"},
      }));
}

TEST(DisplayMessages, RotationChoiceLocksOrUnlocks) {
  struct Case {
    std::size_t index;
    std::vector<std::string> args;
  };
  // Each case opens the menu, picks an index and expects exactly one kolm call: 0 unlocks, 1 and 4
  // lock to the named orientation, and 9 is expected to unlock as 0 does. Picking also closes the
  // menu and records the index as the combo's only selection.
  const Case cases[] = {
      {0, {"msg", "orientation", "--unlock"}},
      {1, {"msg", "orientation", "--lock", "portrait"}},
      {4, {"msg", "orientation", "--lock", "inverse-landscape"}},
      {9, {"msg", "orientation", "--unlock"}},
  };
  TempHome home;
  for (const Case& c : cases) {
    FakeTools tools;
    tools.install("kolm");
    const auto path = tools.only_on_path();
    State s = test::make_state();
    update(s, Msg::ToggleRotationMenu{});
    EXPECT_TRUE(s.rotation_menu_open);
    update(s, Msg::SelectRotation{c.index});
    test::settle(s);
    EXPECT_FALSE(s.rotation_menu_open);
    EXPECT_EQ(s.rotation_combo.selected, std::vector<std::uint64_t>{c.index});
    EXPECT_EQ(tools.calls("kolm"), Calls{c.args}) << c.index;
  }
  // Closing without a choice only clears the flag; no tool is installed for this part.
  State s = test::make_state();
  update(s, Msg::ToggleRotationMenu{});
  update(s, Msg::CloseRotationMenu{});
  EXPECT_FALSE(s.rotation_menu_open);
}

TEST(DisplayMessages, InterfaceScaleGoesToTheCompositor) {
  struct Case {
    const char* what;
    float display_scale;
    float applied;
    Msg msg;
    float after;
    std::string sent;
  };
  // The case names take 0 as the automatic setting: toggling from manual 1.5 stores 0 and sends
  // 0.00. Toggling from automatic takes the applied output scale and snaps it: 1.375 lies halfway
  // between 1.25 and 1.5 and goes down to 1.25, while 2.3 becomes 2.5. A chosen scale is stored
  // and sent as given, with two decimals.
  const Case cases[] = {
      {"manual to automatic", 1.5f, 1.0f, Msg::ToggleAutoDisplayScale{}, 0.0f, "0.00"},
      {"automatic, a tie goes down", 0.0f, 1.375f, Msg::ToggleAutoDisplayScale{}, 1.25f, "1.25"},
      {"automatic to nearest step", 0.0f, 2.3f, Msg::ToggleAutoDisplayScale{}, 2.5f, "2.50"},
      {"chosen scale", 0.0f, 1.0f, Msg::SetDisplayScale{1.75f}, 1.75f, "1.75"},
  };
  TempHome home;
  for (const Case& c : cases) {
    // The peer gets one reply line for the single request each case expects; finish returns the
    // request lines it received.
    test::CompositorPeer peer({"{}\n"});
    peer.export_env();
    State s = test::make_state();
    s.display_scale = c.display_scale;
    s.applied_output_scale = c.applied;
    update(s, c.msg);
    test::settle(s);
    EXPECT_FLOAT_EQ(s.display_scale, c.after) << c.what;
    EXPECT_EQ(peer.finish(),
              std::vector<std::string>{R"({"action":"set_output_scale","scale":)" + c.sent + "}\n"})
        << c.what;
  }
  // A preview only moves the slider.
  test::CompositorPeer quiet({});
  // This peer has no replies, so passing means the preview sent no request at all.
  quiet.export_env();
  State s = test::make_state();
  update(s, Msg::PreviewDisplayScale{2.0f});
  test::settle(s);
  EXPECT_FLOAT_EQ(s.display_scale, 2.0f);
  EXPECT_TRUE(quiet.finish().empty());
}

TEST(PowerMessages, ProfileIsStoredOnlyOnceTheToolTookIt) {
  struct Case {
    const char* what;
    bool installed;
    int exit_code;
    std::string shown;
  };
  // A non-zero exit or an absent tool leaves power_profile at balanced; only exit 0 stores
  // power-saver.
  const Case cases[] = {
      {"taken", true, 0, "power-saver"},
      {"refused", true, 1, "balanced"},
      {"tool missing", false, 0, "balanced"},
  };
  TempHome home;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTools tools;
    // When c.installed is false nothing is put on PATH, so the set call has no tool to run.
    if (c.installed) tools.install("powerprofilesctl", "", c.exit_code, "Failed to activate\n");
    const auto path = tools.only_on_path();
    State s = test::make_state();
    s.power_profile = "balanced";
    update(s, Msg::SetPowerProfile{"power-saver"});
    // Until the tool has answered, the page shows the profile in force.
    EXPECT_EQ(s.power_profile, "balanced");
    test::settle(s);
    EXPECT_EQ(s.power_profile, c.shown);
    // A missing tool records no calls, so the argument list is checked only for the installed
    // cases.
    if (c.installed) {
      EXPECT_EQ(tools.calls("powerprofilesctl"), (Calls{{"set", "power-saver"}}));
    }
  }
}

TEST(PowerMessages, CommittedBatteryLevelsGoToThePowerManager) {
  TempHome home;
  test::BusRig rig;
  // A mock power-manager object on the system bus, whose SetPolicy takes one a{sv} dictionary and
  // returns nothing, records each call for the checks below.
  rig.start_mock(kPowerManagerService, kPowerManagerPath, kPowerManagerInterface,
                 test::Bus::System);
  rig.mock_add_method(test::Bus::System, kPowerManagerService, kPowerManagerPath,
                      kPowerManagerInterface, "SetPolicy", "a{sv}", "", "");
  State s = test::make_state();
  // Previews 25, 15 and 8 move only the values in State; the committed suspend level 5 replaces
  // the 8 preview.
  update(s, Msg::PreviewBatteryWarn{25});
  update(s, Msg::PreviewBatteryWarn{15});
  update(s, Msg::SetBatteryWarn{15});
  update(s, Msg::PreviewBatterySuspend{8});
  update(s, Msg::SetBatterySuspend{5});
  test::settle(s);
  EXPECT_EQ(s.battery_warn_percent, 15u);
  EXPECT_EQ(s.battery_suspend_percent, 5u);

  const auto calls = rig.mock_method_calls(test::Bus::System, kPowerManagerService,
                                           kPowerManagerPath, "SetPolicy");
  ASSERT_EQ(calls.size(), 2u);  // previews send nothing
  using Policy = std::map<std::string, sdbus::Variant>;
  // Each commit sends a dictionary holding just the key it changed: the warn commit only
  // battery_warn_percent, the suspend commit only battery_suspend_percent.
  const auto first = calls[0].at(0).get<Policy>();
  const auto second = calls[1].at(0).get<Policy>();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first.at("battery_warn_percent").get<std::uint32_t>(), 15u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second.at("battery_suspend_percent").get<std::uint32_t>(), 5u);
}

}  // namespace
}  // namespace talvio
