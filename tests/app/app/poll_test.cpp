// The poll hook: arrivals applied in order, the paced snapshot restart and screen requests, as
// sequences of polls and messages with an injected monotonic clock.

#include "app/poll.h"

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <functional>
#include <mutex>
#include <thread>

#include "app/state.h"
#include "app/update.h"
#include "state_fixture.h"
#include "support/fake_tools.h"
#include "support/socket_server.h"

namespace talvio {
namespace {

using namespace std::chrono_literals;
using test::FakeTools;
using Time = std::chrono::steady_clock::time_point;

// A monotonic clock that stands still until the test moves it.
struct TestClock {
  Time now{std::chrono::hours(1)};
  Clock clock() {
    return Clock{[this] { return now; }, [] { return std::uint32_t{12 * 3600}; }};
  }
};

// The polls start jobs of their own (sweeps, connectivity checks, audio refreshes). Each test
// runs them against a home, buses and tools of its own, and waits for them before the next
// test: a job left running would run its tools and bus calls inside another test's fakes.
class Poll : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_TRUE(wait_for_workers(std::chrono::seconds(60))); }
  test::TempHome home;
  FakeTools own_tools;
  std::unique_ptr<test::ScopedEnv> path = own_tools.only_on_path();
};

// A state whose last snapshot started just now and has already arrived, so that polls start no
// snapshot job unless the test moves the clock.
State idle_state(TestClock& t) {
  State s = test::make_state();
  s.snapshot_running = false;
  s.last_snapshot_start = t.now;
  return s;
}

// The connectivity check answers 0 without NetworkManager. Its answer may already have been taken
// by the same poll that started it (the hook drains whatever has arrived), so look in both
// places; the state starts with a connectivity the check never reports.
constexpr std::uint32_t UNCHECKED = 99;
bool connectivity_checked(State& s) {
  if (s.connectivity != UNCHECKED) return true;
  auto r = s.result_rx.recv();
  return r && std::holds_alternative<WorkerResult::Connectivity>(r->value);
}

void wait_for_call(const FakeTools& tools, std::string_view name) {
  for (int i = 0; i < 1000 && tools.calls(name).empty(); ++i) {
    std::this_thread::sleep_for(10ms);
  }
}

TEST_F(Poll, TwoSnapshotsAreAppliedInOrderWithOneTick) {
  TestClock t;
  State s = idle_state(t);
  SystemSnapshot first;
  first.wifi_enabled = true;
  first.connected_ssid = "one";
  first.battery = BatteryStatus{40, true, true, -600};
  first.output_scale = 2.0f;
  SystemSnapshot second;
  second.wifi_enabled = true;
  second.connected_ssid = "two";
  second.battery = BatteryStatus{55, false, false, std::nullopt};
  second.vpn_connections = {"work"};
  s.snapshot_running = true;
  s.snapshot_tx.send(first);
  s.snapshot_tx.send(second);

  EXPECT_EQ(poll(s, t.clock()), std::vector<Msg>{Msg::Tick{}});
  EXPECT_FALSE(s.snapshot_running);
  EXPECT_EQ(s.connected_ssid, "two");
  EXPECT_EQ(s.battery_percent, std::nullopt);  // not present: no percent
  EXPECT_FALSE(s.battery_charging);
  EXPECT_FALSE(s.battery_present);
  EXPECT_EQ(s.applied_output_scale, 1.0f);  // every field replaced, fallbacks too
  EXPECT_EQ(s.vpn_connections, std::vector<std::string>{"work"});

  // Nothing waiting: nothing returned.
  EXPECT_TRUE(poll(s, t.clock()).empty());
}

TEST_F(Poll, AFactTheSweepLeftUnreadKeepsTheValueShown) {
  TestClock t;
  const auto shown = [&] {
    State s = idle_state(t);
    s.wifi_enabled = true;
    s.connected_ssid = "Kotiverkko";
    s.connectivity = 4;
    s.battery_percent = 40;
    s.battery_present = true;
    s.hotspot_active = true;
    s.vpn_connections = {"work"};
    return s;
  };
  struct Case {
    const char* fact;
    bool UnreadFacts::*unread;
    std::function<bool(const State&)> kept;
  };
  const Case cases[] = {
      {"wifi_enabled", &UnreadFacts::wifi_enabled, [](const State& s) { return s.wifi_enabled; }},
      {"connected_ssid", &UnreadFacts::connected_ssid,
       [](const State& s) { return s.connected_ssid == "Kotiverkko"; }},
      {"connectivity", &UnreadFacts::connectivity,
       [](const State& s) { return s.connectivity == 4; }},
      {"battery", &UnreadFacts::battery,
       [](const State& s) { return s.battery_percent == 40 && s.battery_present; }},
      {"hotspot_active", &UnreadFacts::hotspot_active,
       [](const State& s) { return s.hotspot_active; }},
      {"vpn_connections", &UnreadFacts::vpn_connections,
       [](const State& s) { return s.vpn_connections == std::vector<std::string>{"work"}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fact);
    for (const bool unread : {true, false}) {
      State s = shown();
      // A sweep that found nothing: every fact at its fallback.
      SystemSnapshot sweep;
      sweep.unread.*c.unread = unread;
      s.snapshot_running = true;
      s.snapshot_tx.send(sweep);
      (void)poll(s, t.clock());
      EXPECT_EQ(c.kept(s), unread) << (unread ? "unread, yet replaced" : "read, yet kept");
    }
  }
}

TEST_F(Poll, SnapshotRestartsOnlyAfterFiveWholeSeconds) {
  TestClock t;
  Time start = t.now;
  State s = idle_state(t);

  t.now = start + 4900ms;
  EXPECT_TRUE(poll(s, t.clock()).empty());
  EXPECT_FALSE(s.snapshot_running);
  EXPECT_EQ(s.last_snapshot_start, start);

  t.now = start + 5000ms;
  EXPECT_TRUE(poll(s, t.clock()).empty());  // starting a job changes nothing shown
  EXPECT_TRUE(s.snapshot_running);
  EXPECT_EQ(s.last_snapshot_start, start + 5000ms);

  // Hold the job's record back: while it is outstanding no second job starts, however late.
  auto snapshot = s.snapshot_rx.recv();
  ASSERT_TRUE(snapshot.has_value());
  t.now = start + 60s;
  EXPECT_TRUE(poll(s, t.clock()).empty());
  EXPECT_EQ(s.last_snapshot_start, start + 5000ms);

  // Its record arrives, with a value that differs from the one shown: applied with a tick, and
  // the clock counts from the job's start.
  snapshot->wifi_enabled = !s.wifi_enabled;
  s.snapshot_tx.send(*snapshot);
  EXPECT_EQ(poll(s, t.clock()), std::vector<Msg>{Msg::Tick{}});
  EXPECT_TRUE(s.snapshot_running);  // 60 s after the last start: the next one started at once
  EXPECT_EQ(s.last_snapshot_start, start + 60s);

  // A clock reading earlier than the last start never restarts.
  State early = idle_state(t);
  t.now = start - 10s;
  poll(early, t.clock());
  EXPECT_FALSE(early.snapshot_running);
}

TEST_F(Poll, ASnapshotAsShownAsksForARedrawOnlyOnPagesThatShowLiveFacts) {
  struct Case {
    Page page;
    bool tick;
  };
  const Case cases[] = {
      {Page::Home, false},   {Page::Wifi, false},   {Page::Sound, false},   {Page::About, true},
      {Page::Battery, true}, {Page::Display, true}, {Page::DateTime, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(page_id(c.page)));
    TestClock t;
    State s = idle_state(t);
    s.page = c.page;
    SystemSnapshot sweep;
    sweep.wifi_enabled = true;
    sweep.connected_ssid = "home";
    sweep.volume = 0.3f;
    sweep.battery = BatteryStatus{80, false, true, 3600};
    sweep.vpn_connections = {"work"};
    s.snapshot_running = true;
    s.snapshot_tx.send(sweep);
    EXPECT_EQ(poll(s, t.clock()), std::vector<Msg>{Msg::Tick{}});

    // The next sweep finds everything as it was.
    s.snapshot_running = true;
    s.snapshot_tx.send(sweep);
    EXPECT_EQ(poll(s, t.clock()), c.tick ? std::vector<Msg>{Msg::Tick{}} : std::vector<Msg>{});
    EXPECT_FALSE(s.snapshot_running);

    // One value moved: a redraw on every page.
    sweep.battery->percent = 79;
    s.snapshot_running = true;
    s.snapshot_tx.send(sweep);
    EXPECT_EQ(poll(s, t.clock()), std::vector<Msg>{Msg::Tick{}});
    EXPECT_EQ(s.battery_percent, 79);
  }
}

TEST_F(Poll, UpdateCountsAreStored) {
  TestClock t;
  State s = idle_state(t);
  auto [tx, rx] = fenra::channel<UpdateCount>();
  s.update_rx = std::move(rx);
  tx.send(UpdateCount{3});
  tx.send(UpdateCount{5});
  EXPECT_EQ(poll(s, t.clock()), std::vector<Msg>{Msg::Tick{}});
  EXPECT_EQ(s.update_status, 5u);

  // The same count again shows nothing new.
  tx.send(UpdateCount{5});
  EXPECT_TRUE(poll(s, t.clock()).empty());
  EXPECT_EQ(s.update_status, 5u);
}

TEST_F(Poll, WorkerResultsUpdateTheStateAndClearBusyMarks) {
  TestClock t;
  State s = idle_state(t);
  s.wifi_scanning = true;
  s.bt_scanning = true;
  s.outputs_busy = true;
  s.notif_loading = true;
  s.outputs = {Output{"eDP-1"}};
  s.extend_displays = true;
  s.pairing_address = "AA";
  s.connecting_ssid = "cafe";

  const std::vector<WorkerResult> results = {
      WorkerResult::WifiScan{{WifiNetwork{"cafe", false, true, false, 50}}},
      WorkerResult::BtScan{{BtDevice{"AA", "Phones"}}, false},
      WorkerResult::Outputs{.list = std::nullopt},
      WorkerResult::NotifApps{{NotifChannel{"app", "c", "Chat", false}}},
      WorkerResult::WifiConnect{"cafe", false},
      WorkerResult::BtPair{"AA", PairOutcome::ConnectFailed},
  };
  for (const auto& r : results) {
    if (s.result_rx.pending() == WORKER_RESULT_CAPACITY) {
      EXPECT_EQ(poll(s, t.clock()), std::vector<Msg>{Msg::Tick{}});
    }
    s.result_tx.send(r);
  }
  EXPECT_EQ(poll(s, t.clock()), std::vector<Msg>{Msg::Tick{}});
  EXPECT_FALSE(s.wifi_scanning);
  EXPECT_EQ(s.networks.size(), 1u);
  EXPECT_TRUE(s.bt_scanning);  // a partial scan list keeps the mark
  EXPECT_FALSE(s.outputs_busy);
  EXPECT_EQ(s.outputs, std::vector<Output>{Output{"eDP-1"}});  // failed listing keeps the list
  EXPECT_TRUE(s.extend_displays);
  EXPECT_FALSE(s.notif_loading);
  EXPECT_EQ(s.notif_channels.size(), 1u);
  EXPECT_EQ(s.connecting_ssid, std::nullopt);
  EXPECT_EQ(s.wifi_error_ssid, "cafe");
  EXPECT_EQ(s.pairing_address, std::nullopt);
  EXPECT_EQ(s.pair_failure, (PairFailure{"AA", true}));

  s.result_tx.send(WorkerResult::BtScan{{BtDevice{"AA", "Phones"}}, true});
  s.result_tx.send(WorkerResult::Outputs{.list = OutputList{{Output{"HDMI-A-1"}}, false}});
  s.result_tx.send(
      WorkerResult::Audio{{AudioDevice{"Speakers", 40, true}}, {}, 0.3f, 0.7f, true, false});
  poll(s, t.clock());
  EXPECT_FALSE(s.bt_scanning);
  EXPECT_EQ(s.outputs, std::vector<Output>{Output{"HDMI-A-1"}});
  EXPECT_FALSE(s.extend_displays);
  EXPECT_EQ(s.volume, 0.3f);
  EXPECT_EQ(s.mic_volume, 0.7f);
  EXPECT_TRUE(s.muted);
  EXPECT_EQ(s.sinks.size(), 1u);
}

TEST_F(Poll, ConnectedPairingMarksTheDeviceAndRefreshesAudio) {
  TestClock t;
  State s = idle_state(t);
  s.bt_devices = {BtDevice{"AA", "Phones"}, BtDevice{"BB", "Mouse"}};
  s.selected_bt_address = "AA";
  s.volume = 0.25f;  // the refresh without wpctl reports 0.5
  s.result_tx.send(WorkerResult::BtPair{"AA", PairOutcome::Connected});
  poll(s, t.clock());
  EXPECT_EQ(s.selected_bt_address, std::nullopt);
  EXPECT_TRUE(s.bt_devices[0].paired && s.bt_devices[0].connected);
  EXPECT_FALSE(s.bt_devices[1].paired || s.bt_devices[1].connected);
  // The audio refresh job reports back (possibly already within the same poll).
  if (s.volume == 0.25f) {
    auto audio = s.result_rx.recv();
    ASSERT_TRUE(audio.has_value());
    EXPECT_TRUE(std::holds_alternative<WorkerResult::Audio>(audio->value));
  }
}

TEST_F(Poll, ConnectionOpensThePortalForOpenNetworksAndChecksSecuredOnes) {
  FakeTools tools;
  tools.install("talvio-portal");
  auto path = tools.first_on_path();
  TestClock t;

  // Secured: connectivity check, no portal; the check's answer of 2 then opens the portal.
  State s = idle_state(t);
  s.networks = {WifiNetwork{"home", false, true, false, 70},
                WifiNetwork{"cafe", true, false, true, 40}};
  s.selected_ssid = "home";
  s.wifi_password = "secret";
  s.wifi_error_ssid = "home";
  s.connectivity = UNCHECKED;
  s.result_tx.send(WorkerResult::WifiConnect{"home", true});
  poll(s, t.clock());
  EXPECT_EQ(s.connected_ssid, "home");
  EXPECT_EQ(s.selected_ssid, std::nullopt);
  EXPECT_EQ(s.wifi_password, "");
  EXPECT_EQ(s.wifi_error_ssid, std::nullopt);
  EXPECT_TRUE(s.networks[0].active && s.networks[0].saved);
  EXPECT_FALSE(s.networks[1].active);
  EXPECT_TRUE(connectivity_checked(s));
  EXPECT_TRUE(tools.calls("talvio-portal").empty());

  s.result_tx.send(WorkerResult::Connectivity{2});
  poll(s, t.clock());
  EXPECT_EQ(s.connectivity, 2u);
  wait_for_call(tools, "talvio-portal");
  EXPECT_EQ(tools.calls("talvio-portal"), (std::vector<std::vector<std::string>>{{}}));

  // Open network: the portal at once and no connectivity check.
  State open = idle_state(t);
  open.networks = {WifiNetwork{"free", false, false, false, 70}};
  open.result_tx.send(WorkerResult::WifiConnect{"free", true});
  poll(open, t.clock());
  for (int i = 0; i < 1000 && tools.calls("talvio-portal").size() < 2; ++i) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(tools.calls("talvio-portal").size(), 2u);
  EXPECT_EQ(open.result_rx.pending(), 0u);

  // A network no longer listed counts as secured: connectivity check.
  State gone = idle_state(t);
  gone.connectivity = UNCHECKED;
  gone.result_tx.send(WorkerResult::WifiConnect{"vanished", true});
  poll(gone, t.clock());
  EXPECT_EQ(gone.connected_ssid, "vanished");
  EXPECT_TRUE(connectivity_checked(gone));
}

TEST_F(Poll, ScreenNamesBecomeNavigationWithoutATick) {
  TestClock t;
  State s = idle_state(t);
  s.result_tx.send(WorkerResult::NotifApps{});
  {
    std::lock_guard lock(s.open_requests->mutex);
    std::uint64_t ticket = 0;
    for (const char* name : {"wifi", "Wifi", "", "about", "wifi", "battery"})
      s.open_requests->waiting.push_back({name, ++ticket});
  }
  EXPECT_EQ(poll(s, t.clock()),
            (std::vector<Msg>{Msg::Navigate{Page::Wifi}, Msg::Navigate{Page::Wifi},
                              Msg::Navigate{Page::Battery}}));
  EXPECT_TRUE(s.open_requests->waiting.empty());
  EXPECT_TRUE(poll(s, t.clock()).empty());
}

TEST_F(Poll, AScreenSwitchOffInDoubtIsListedWithEachSweepUntilAListingIsAnswered) {
  // A compositor whose listings fail until the test lets it answer; it then lists the screen
  // off, as one that took the switch-off late.
  test::TempDir runtime("sweep-outputs");
  test::ScopedEnv runtime_env("XDG_RUNTIME_DIR", runtime.path().string());
  test::ScopedEnv display_env("WAYLAND_DISPLAY", "wayland-sweep");
  std::mutex mutex;
  bool answering = false;
  test::SocketServer compositor(
      test::compositor_socket_path(runtime.path().string(), "wayland-sweep"),
      [&](const std::string& request) -> std::optional<std::string> {
        std::lock_guard lock(mutex);
        if (request.find("list_outputs") == std::string::npos) return std::string("{}\n");
        if (!answering) return std::string();  // hangs up: the listing fails
        return std::string(R"({"mode":"extend","outputs":[)"
                           R"({"connector":"eDP-1","primary":true,"enabled":true},)"
                           R"({"connector":"HDMI-A-1","primary":false,"enabled":false}]})"
                           "\n");
      });
  const auto listings = [&] {
    const auto got = compositor.requests();
    return std::count_if(got.begin(), got.end(), [](const std::string& r) {
      return r.find("list_outputs") != std::string::npos;
    });
  };
  TestClock t;
  State s = idle_state(t);
  s.outputs.resize(2);
  s.outputs[0].connector = "eDP-1";
  s.outputs[0].primary = s.outputs[0].enabled = true;
  s.outputs[1].connector = "HDMI-A-1";
  s.outputs[1].enabled = true;
  s.switch_offs_in_doubt["HDMI-A-1"] = t.now;
  // The next sweep starts and everything it started reports.
  const auto sweep = [&] {
    t.now += SNAPSHOT_INTERVAL;
    (void)poll(s, t.clock());
    const auto give_up = std::chrono::steady_clock::now() + 30s;
    while ((s.snapshot_running || s.outputs_busy) && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(1ms);
      (void)poll(s, t.clock());
    }
    ASSERT_FALSE(s.snapshot_running || s.outputs_busy);
  };

  sweep();
  EXPECT_EQ(listings(), 1);
  EXPECT_TRUE(s.switch_offs_in_doubt.contains("HDMI-A-1"));
  EXPECT_TRUE(s.outputs[1].enabled);

  {
    std::lock_guard lock(mutex);
    answering = true;
  }
  sweep();
  EXPECT_EQ(listings(), 2);
  EXPECT_TRUE(s.switch_offs_in_doubt.empty());
  ASSERT_EQ(s.outputs.size(), 2u);
  EXPECT_FALSE(s.outputs[1].enabled);

  // Settled: the sweeps after it list nothing.
  sweep();
  EXPECT_EQ(listings(), 2);
}

}  // namespace
}  // namespace talvio
