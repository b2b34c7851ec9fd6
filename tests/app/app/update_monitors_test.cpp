// Monitor messages: state before, messages, state after, and what reaches the compositor.

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "app/device_settings.h"
#include "app/state.h"
#include "app/update.h"
#include "state_fixture.h"
#include "log_lines.h"
#include "support/compositor_peer.h"
#include "support/socket_server.h"
#include "support/temp_env.h"
#include "system/output_rules.h"

namespace talvio {
namespace {

using test::CompositorPeer;
using test::LogLines;

const std::string kList = R"({"action":"list_outputs"})"
                          "\n";
const std::string kListing = R"({"mode":"extend","outputs":[{"connector":"HDMI-A-1"}]})"
                             "\n";

Output output(std::string connector, bool primary, std::optional<std::pair<int, int>> size) {
  Output o;
  o.connector = std::move(connector);
  o.primary = primary;
  o.enabled = true;
  o.logical_size = size;
  o.current_mode = "1920x1080@60.000";
  o.modes = {"2560x1440@60.000", "1920x1080@60.000", "1920x1080@60.000"};
  return o;
}

// A laptop panel (primary, 1280x800) and an external monitor (1920x1080).
State two_monitors() {
  State s = test::make_state();
  s.outputs = {output("eDP-1", true, std::make_pair(1280, 800)),
               output("HDMI-A-1", false, std::make_pair(1920, 1080))};
  return s;
}

// Runs the messages against a compositor that accepts one change and reports a listing, and
// returns the bytes it received. The job's listing is waited for on the result channel.
std::vector<std::string> exchange(State& s, const std::vector<Msg>& msgs) {
  CompositorPeer peer({"{}\n", kListing});
  peer.export_env();
  for (const auto& m : msgs) update(s, m);
  EXPECT_TRUE(s.outputs_busy);
  auto result = s.result_rx.recv();
  EXPECT_TRUE(result && std::holds_alternative<WorkerResult::Outputs>(result->value));
  return peer.finish();
}

std::string config(const std::string& member) {
  return R"({"action":"set_output_config","connector":)" + member + "}\n";
}

TEST(MonitorMessages, SelectingAMonitorShowsItsCurrentModeAsChosen) {
  test::TempHome home;
  State s = two_monitors();
  s.output_scale_preview = 1.5f;
  s.mode_menu_open = true;
  update(s, Msg::SelectOutput{"HDMI-A-1"});
  EXPECT_EQ(s.selected_output, "HDMI-A-1");
  EXPECT_EQ(s.output_scale_preview, std::nullopt);
  EXPECT_FALSE(s.mode_menu_open);
  EXPECT_EQ(s.mode_combo.selected, std::vector<std::uint64_t>{1});  // first equal entry

  // The same monitor again closes its details and forgets the choice.
  update(s, Msg::SelectOutput{"HDMI-A-1"});
  EXPECT_EQ(s.selected_output, std::nullopt);
  EXPECT_TRUE(s.mode_combo.selected.empty());

  // A current mode missing from the list leaves nothing chosen.
  s.outputs[0].current_mode = "640x480@60.000";
  update(s, Msg::SelectOutput{"eDP-1"});
  EXPECT_EQ(s.selected_output, "eDP-1");
  EXPECT_TRUE(s.mode_combo.selected.empty());
  EXPECT_FALSE(s.outputs_busy);
}

TEST(MonitorMessages, AutoScaleSwitchSendsAutomaticOrTheMonitorsOwnScale) {
  struct Case {
    double scale, applied, automatic, sent;
    const char* text;
  };
  const std::vector<Case> cases = {
      {1.5, 1.5, 1.0, 0.0, "0.00"},
      {0.0, 2.0, 1.0, 2.0, "2.00"},
      {0.0, 0.0, 1.25, 1.25, "1.25"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    State s = two_monitors();
    s.selected_output = "HDMI-A-1";
    s.outputs[1].scale = c.scale;
    s.outputs[1].scale_applied = c.applied;
    s.outputs[1].auto_scale = c.automatic;
    const auto sent = exchange(s, {Msg::ToggleOutputAutoScale{}});
    EXPECT_EQ(s.outputs[1].scale, c.sent);
    EXPECT_EQ(sent, (std::vector<std::string>{
                        config(std::string(R"("HDMI-A-1","scale":)") + c.text), kList}));
  }
}

TEST(MonitorMessages, ScaleSliderPreviewsThenSendsTheStep) {
  State s = two_monitors();
  s.selected_output = "eDP-1";
  update(s, Msg::PreviewOutputScale{1.75f});
  EXPECT_EQ(s.output_scale_preview, 1.75f);
  EXPECT_FALSE(s.outputs_busy);
  const auto sent = exchange(s, {Msg::SetOutputScale{1.75f}});
  EXPECT_EQ(s.output_scale_preview, std::nullopt);
  EXPECT_EQ(s.outputs[0].scale, 1.75);
  EXPECT_EQ(sent, (std::vector<std::string>{config(R"("eDP-1","scale":1.75)"), kList}));
}

TEST(MonitorMessages, WithoutASelectionNothingIsSent) {
  test::TempHome home;
  State s = two_monitors();
  s.output_scale_preview = 2.0f;
  const std::vector<Msg> msgs = {Msg::SetOutputScale{2.0f}, Msg::ToggleOutputAutoScale{},
                                 Msg::SelectOutputMode{0}, Msg::PlaceOutput{1},
                                 Msg::SetOutputEnabled{false}};
  for (const auto& m : msgs) update(s, m);
  EXPECT_EQ(s.output_scale_preview, std::nullopt);
  EXPECT_EQ(s.outputs, two_monitors().outputs);
  EXPECT_FALSE(s.outputs_busy);
}

TEST(MonitorMessages, ModeMenuChoosesAndSendsOnlyListedModes) {
  test::TempHome home;
  State s = two_monitors();
  s.selected_output = "HDMI-A-1";
  update(s, Msg::ToggleModeMenu{});
  EXPECT_TRUE(s.mode_menu_open);
  update(s, Msg::SelectOutputMode{3});  // beyond the list: only the drop-down changes
  EXPECT_EQ(s.mode_combo.selected, std::vector<std::uint64_t>{3});
  EXPECT_FALSE(s.mode_menu_open);
  EXPECT_FALSE(s.outputs_busy);
  update(s, Msg::ToggleModeMenu{});
  update(s, Msg::CloseModeMenu{});
  EXPECT_FALSE(s.mode_menu_open);

  const auto sent = exchange(s, {Msg::SelectOutputMode{0}});
  EXPECT_EQ(s.mode_combo.selected, std::vector<std::uint64_t>{0});
  EXPECT_EQ(sent,
            (std::vector<std::string>{config(R"("HDMI-A-1","mode":"2560x1440@60.000")"), kList}));
}

TEST(MonitorMessages, PlacingBesideThePrimaryUsesBothLogicalSizes) {
  const std::vector<std::pair<std::uint8_t, const char*>> cases = {
      {0, "[-1920,0]"}, {1, "[1280,0]"}, {2, "[0,-1080]"}, {3, "[0,800]"}, {9, "[0,800]"}};
  for (const auto& [side, position] : cases) {
    SCOPED_TRACE(position);
    State s = two_monitors();
    s.outputs[0].position = std::make_pair(500, 500);  // the primary's own place is not read
    s.selected_output = "HDMI-A-1";
    const auto sent = exchange(s, {Msg::PlaceOutput{side}});
    EXPECT_EQ(sent, (std::vector<std::string>{
                        config(std::string(R"("HDMI-A-1","position":)") + position), kList}));
  }
}

TEST(MonitorMessages, PlacingNeedsAPrimaryAndBothSizes) {
  test::TempHome home;
  const std::vector<std::pair<const char*, std::function<void(State&)>>> cases = {
      {"no primary", [](State& s) { s.outputs[0].primary = false; }},
      {"primary without size", [](State& s) { s.outputs[0].logical_size.reset(); }},
      {"selected without size", [](State& s) { s.outputs[1].logical_size.reset(); }},
      {"selected not listed", [](State& s) { s.selected_output = "DP-9"; }},
      {"selected width INT32_MIN",
       [](State& s) { s.outputs[1].logical_size = std::make_pair(INT32_MIN, 1080); }},
      {"selected height INT32_MIN",
       [](State& s) { s.outputs[1].logical_size = std::make_pair(1920, INT32_MIN); }},
      {"primary width negative",
       [](State& s) { s.outputs[0].logical_size = std::make_pair(-1280, 800); }},
      {"selected height zero",
       [](State& s) { s.outputs[1].logical_size = std::make_pair(1920, 0); }},
  };
  for (const auto& [what, change] : cases) {
    SCOPED_TRACE(what);
    State s = two_monitors();
    s.selected_output = "HDMI-A-1";
    change(s);
    for (std::uint8_t side : {0, 1, 2, 3}) update(s, Msg::PlaceOutput{side});
    EXPECT_FALSE(s.outputs_busy);
  }
}

TEST(MonitorPlacement, PositionBesideThePrimaryOnlyForRealSizes) {
  struct Case {
    OutputSize primary, size;
    std::uint8_t side;
    std::optional<OutputPosition> want;
  };
  const Case cases[] = {
      {{1280, 800}, {1920, 1080}, 0, OutputPosition{-1920, 0}},
      {{1280, 800}, {1920, 1080}, 1, OutputPosition{1280, 0}},
      {{1280, 800}, {1920, 1080}, 2, OutputPosition{0, -1080}},
      {{1280, 800}, {1920, 1080}, 3, OutputPosition{0, 800}},
      {{INT32_MAX, INT32_MAX}, {INT32_MAX, INT32_MAX}, 0, OutputPosition{-INT32_MAX, 0}},
      {{1280, 800}, {INT32_MIN, 1080}, 0, std::nullopt},
      {{1280, 800}, {1920, INT32_MIN}, 2, std::nullopt},
      {{INT32_MIN, 800}, {1920, 1080}, 1, std::nullopt},
      {{1280, INT32_MIN}, {1920, 1080}, 3, std::nullopt},
      {{0, 800}, {1920, 1080}, 1, std::nullopt},
      {{1280, 800}, {-5, 1080}, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(placement_beside(c.primary, c.size, c.side), c.want)
        << c.primary.first << "x" << c.primary.second << " " << c.size.first << "x" << c.size.second
        << " side " << int(c.side);
  }
}

TEST(MonitorMessages, SwitchingOffLeavesTheListToTheCompositorsAnswer) {
  State s = two_monitors();
  s.selected_output = "HDMI-A-1";
  const auto before = s.outputs;
  const auto sent = exchange(s, {Msg::SetOutputEnabled{false}});
  EXPECT_EQ(s.outputs, before);
  EXPECT_EQ(sent, (std::vector<std::string>{config(R"("HDMI-A-1","enabled":false)"), kList}));
}

TEST(MonitorMessages, TheLastLitScreenIsNeverSwitchedOff) {
  test::TempHome home;
  const std::vector<std::pair<const char*, std::function<void(State&)>>> cases = {
      {"only the external one lit",
       [](State& s) {
         s.outputs[0].enabled = false;
         s.selected_output = "HDMI-A-1";
       }},
      {"only the primary lit",
       [](State& s) {
         s.outputs[1].enabled = false;
         s.selected_output = "eDP-1";
       }},
      {"a single monitor",
       [](State& s) {
         s.outputs.pop_back();
         s.selected_output = "eDP-1";
       }},
      {"nothing listed",
       [](State& s) {
         s.outputs.clear();
         s.selected_output = "eDP-1";
       }},
  };
  for (const auto& [what, change] : cases) {
    SCOPED_TRACE(what);
    State s = two_monitors();
    change(s);
    const auto before = s.outputs;
    update(s, Msg::SetOutputEnabled{false});
    EXPECT_FALSE(s.outputs_busy);
    EXPECT_EQ(s.outputs, before);
  }
}

TEST(MonitorMessages, ASwitchOffCountsAsDarkUntilAListingShowsIt) {
  // The panel is off; two external monitors are lit. One is switched off, and before the
  // compositor has answered the other is too, which is refused: it is the last lit screen.
  auto listing = [](bool hdmi_on) {
    return std::string(R"({"mode":"extend","outputs":[{"connector":"eDP-1","enabled":false},)") +
           R"({"connector":"HDMI-A-1","enabled":)" + (hdmi_on ? "true" : "false") +
           R"(},{"connector":"DP-1","enabled":true}]})" + "\n";
  };
  struct Case {
    const char* what;
    std::set<int> silent;    // requests never answered: 0 the change, then the listings after it
    std::set<int> hung_up;   // requests whose connection closes without an answer
    bool answers_nothing;    // no request of the job is answered
    int off_from;            // the first request whose listing shows the monitor off; 0 never
    bool late;               // the compositor let the change or a listing run out of time
    bool said_refused;       // the log says the change was not taken
    bool settled_dp_may_go;  // once listings have shown the first screen for the settle time
  };
  const Case cases[] = {
      {"listed as off", {}, {}, false, 1, false, false, false},
      // Not known to be off: it counts as dark until a listing says what it is.
      {"the listing after it fails", {}, {1}, false, 0, false, true, true},
      // Not known to be off, nor refused: the outputs are listed again until one listing shows
      // it off or one taken the whole wait after the change still shows it lit; lit, it stays
      // in doubt for the settle time.
      {"the listing after it times out, the next one shows it off",
       {1},
       {},
       false,
       2,
       true,
       false,
       false},
      {"the change times out and the listings show it lit for the whole wait",
       {0},
       {},
       false,
       0,
       true,
       false,
       true},
      {"nothing is answered", {}, {}, true, 0, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir runtime("monitors");
    test::ScopedEnv runtime_env("XDG_RUNTIME_DIR", runtime.path().string());
    test::ScopedEnv display_env("WAYLAND_DISPLAY", "wayland-monitors");
    std::mutex mutex;
    int requests = 0;
    bool job_ended = false;
    test::SocketServer compositor(
        test::compositor_socket_path(runtime.path().string(), "wayland-monitors"),
        [&](const std::string& request) -> std::optional<std::string> {
          std::lock_guard lock(mutex);
          const int n = requests++;
          if (c.silent.contains(n) || (c.answers_nothing && !job_ended)) return std::nullopt;
          if (c.hung_up.contains(n)) return std::string();
          if (request.find("list_outputs") == std::string::npos) return std::string("{}\n");
          return listing(c.off_from == 0 || n < c.off_from);
        },
        true);
    LogLines log;
    State s = two_monitors();
    s.outputs[0].enabled = false;
    s.outputs.push_back(output("DP-1", false, std::make_pair(1920, 1080)));
    s.extend_displays = true;
    s.output_job_limits = {std::chrono::milliseconds(1000), std::chrono::milliseconds(100),
                           std::chrono::milliseconds(1500)};
    update(s, Msg::SelectOutput{"HDMI-A-1"});
    update(s, Msg::SetOutputEnabled{false});
    EXPECT_EQ(screens_going_dark(s), std::vector<std::string>{"HDMI-A-1"});
    update(s, Msg::SelectOutput{"DP-1"});
    update(s, Msg::SetOutputEnabled{false});  // the last lit screen: refused
    EXPECT_FALSE(s.setting_writes.on_its_way({SettingKind::OutputEnabled, "DP-1"}));
    // The list shown stays as the compositor listed it until the job's listing comes.
    EXPECT_TRUE(s.outputs[1].enabled);

    // Whatever the listings before the job's last one showed, the screen counts as dark.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (s.outputs_busy && std::chrono::steady_clock::now() < give_up) {
      (void)test::take_arrivals(s);
      if (s.outputs_busy) {
        EXPECT_FALSE(another_output_enabled(s.outputs, "DP-1", screens_going_dark(s)));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(s.outputs_busy);
    // However the job ended, the second screen is the last lit one: the first one is off, or
    // may still go dark.
    EXPECT_FALSE(another_output_enabled(s.outputs, "DP-1", screens_going_dark(s)));
    EXPECT_EQ(s.outputs[1].enabled, c.off_from == 0);
    EXPECT_EQ(log.count("screen HDMI-A-1 on or off: the compositor did not answer"),
              c.late ? 1u : 0u)
        << log.text();
    EXPECT_EQ(log.count("screen HDMI-A-1 on or off: the device did not take the change"),
              c.said_refused ? 1u : 0u)
        << log.text();

    {
      std::lock_guard lock(mutex);
      job_ended = true;
    }
    // A listing taken in soon after leaves it so, whatever it shows; one taken in the settle
    // time after the job ended that still shows the first screen lit lets the second one go.
    const auto at = [](Instant when) {
      return Clock{[when] { return when; }, [] { return std::uint32_t{0}; }};
    };
    const Instant ended = s.last_snapshot_start;  // the time the results were taken in
    spawn_outputs_refresh(s);
    test::settle_outputs(s, at(ended + kSwitchOffSettleTime - std::chrono::seconds(1)));
    EXPECT_FALSE(another_output_enabled(s.outputs, "DP-1", screens_going_dark(s)));
    spawn_outputs_refresh(s);
    test::settle_outputs(s, at(ended + kSwitchOffSettleTime));
    EXPECT_EQ(another_output_enabled(s.outputs, "DP-1", screens_going_dark(s)),
              c.settled_dp_may_go);
    for (const auto& r : compositor.requests())
      EXPECT_EQ(r.find(R"("DP-1","enabled":false)"), std::string::npos) << r;
    EXPECT_EQ(compositor.requests().front(), config(R"("HDMI-A-1","enabled":false)"));
  }
}

TEST(MonitorMessages, ADarkScreenCanBeSwitchedOnBesideTheLastLitOne) {
  State s = two_monitors();
  s.outputs[1].enabled = false;
  s.selected_output = "HDMI-A-1";
  const auto sent = exchange(s, {Msg::SetOutputEnabled{true}});
  EXPECT_EQ(sent, (std::vector<std::string>{config(R"("HDMI-A-1","enabled":true)"), kList}));
}

TEST(MonitorMessages, DisplayModeIsKeptAndSent) {
  for (bool extend : {false, true}) {
    State s = two_monitors();
    s.extend_displays = !extend;
    const auto sent = exchange(s, {Msg::SetDisplayMode{extend}});
    EXPECT_EQ(s.extend_displays, extend);
    EXPECT_EQ(sent,
              (std::vector<std::string>{std::string(R"({"action":"set_display_mode","mode":")") +
                                            (extend ? "extend" : "mirror") + "\"}\n",
                                        kList}));
  }
}

}  // namespace
}  // namespace talvio
