// The system snapshot against fake tools first on PATH and stand-ins for NetworkManager and
// UPower on a private system bus. The battery connection is kept per system bus, so the tests
// pass together in one process, in any order.
#include "system/snapshot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "fenra/channel.h"
#include "support/bus_rig.h"
#include "support/compositor_peer.h"
#include "support/fake_tools.h"
#include "support/nm_mock.h"
#include "support/temp_env.h"
#include "support/upower_mock.h"
#include "tool_fixture.h"

namespace talvio {
namespace {

using test::Bus;
using test::BusRig;
using test::FakeTools;
using test::NmMock;
using test::tool_fixture;
using test::UpowerMock;
using Args = std::vector<std::string>;

// The desktop as the fake gsettings reports it.
void install_gsettings(FakeTools& tools) {
  tools.install("gsettings", "", 1, "No such key\n");
  auto key = [&](const char* schema, const char* k, const char* out) {
    tools.respond("gsettings", {"get", schema, k}, out);
  };
  key("org.gnome.settings-daemon.plugins.color", "night-light-enabled", "true\n");
  key("org.gnome.settings-daemon.plugins.color", "night-light-temperature", "uint32 3500\n");
  key("org.gnome.desktop.interface", "text-scaling-factor", "1.25\n");
  key("org.gnome.settings-daemon.plugins.power", "sleep-inactive-ac-timeout", "900\n");
  key("org.gnome.desktop.notifications", "show-banners", "false\n");
  key("org.gnome.desktop.notifications", "show-in-lock-screen", "false\n");
  key("org.gnome.system.location", "enabled", "true\n");
}

// A sweep whose verdict is not about the services' limit: the stand-in services, slower than
// the real ones and slower still on a busy machine, are given a minute to answer.
SystemSnapshot gather_unhurried() {
  return gather_snapshot(std::chrono::minutes(1));
}

// A phone with every tool answering, as real systems print.
void install_phone_tools(FakeTools& tools) {
  tools.install("wpctl", tool_fixture("wpctl/get-volume-muted.txt"));
  tools.install("mmcli", tool_fixture("mmcli/second-modem-keyvalue.txt"));
  tools.respond("mmcli", {"-m", "0", "--output-keyvalue"},
                tool_fixture("mmcli/modem0-keyvalue.txt"));
  tools.install("bluetoothctl", tool_fixture("bluetoothctl/show-powered.txt"));
  tools.install("powerprofilesctl", "power-saver\n");
  install_gsettings(tools);
  tools.install("ip", tool_fixture("ip/route-get-wlan.txt"));
  tools.install("rfkill", tool_fixture("rfkill/one-soft.txt"));
  tools.install("firewall-cmd", tool_fixture("firewall-cmd/running.txt"));
  tools.install("ufw", tool_fixture("ufw/inactive.txt"));
  tools.install("getenforce", "Permissive\n");
  tools.install("systemctl", "", 0);
  tools.install("fprintd-list", tool_fixture("fprintd-list/enrolled.txt"));
}

TEST(SystemSnapshot, NothingInstalledAndNoBusGivesTheFallbackRecord) {
  BusRig rig(BusRig::Options{.system_bus = false});
  FakeTools tools;  // an empty bin folder: no tool at all
  const auto path = tools.only_on_path();
  test::ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
  test::ScopedEnv display("WAYLAND_DISPLAY", std::nullopt);

  auto [tx, rx] = fenra::channel<SystemSnapshot>();
  snapshot_system(std::move(tx));
  const auto got = rx.try_recv();
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(rx.closed());  // exactly one record, then the job let go of its sender

  const SystemSnapshot& s = *got;
  EXPECT_EQ(s, fallback_snapshot());
  // The fallbacks spelled out, as the pages rely on them.
  EXPECT_EQ(s.volume, 0.5f);
  EXPECT_FALSE(s.muted);
  EXPECT_EQ(s.output_scale, 1.0f);
  EXPECT_EQ(s.text_scale, 1.0f);
  EXPECT_EQ(s.night_light_temperature, 4700u);
  EXPECT_EQ(s.connectivity, 0u);
  EXPECT_EQ(s.screen_sleep_s, 0u);
  EXPECT_EQ(s.power_profile, "balanced");
  EXPECT_TRUE(s.lock_screen_notifications);
  EXPECT_FALSE(s.do_not_disturb || s.wifi_enabled || s.bluetooth_powered || s.airplane_mode ||
               s.firewall_active || s.hotspot_active || s.location_enabled ||
               s.night_light_enabled || s.fingerprint_service_active || s.fingerprints_enrolled);
  EXPECT_FALSE(s.modem_imei || s.modem_operator || s.connected_ssid || s.ipv4_address ||
               s.selinux_mode || s.battery);
  EXPECT_TRUE(s.vpn_connections.empty());
}

TEST(SystemSnapshot, ADroppedReceiverStillLetsTheSweepRunToItsEnd) {
  BusRig rig(BusRig::Options{.system_bus = false});
  FakeTools tools;
  tools.install("wpctl", "Volume: 0.30\n");
  const auto path = tools.only_on_path();
  auto [tx, rx] = fenra::channel<SystemSnapshot>();
  { auto gone = std::move(rx); }
  snapshot_system(std::move(tx));  // returns although nobody takes its record
  EXPECT_EQ(tools.calls("wpctl"), (std::vector<Args>{{"get-volume", "@DEFAULT_AUDIO_SINK@"}}));
}

class FullSnapshot : public testing::Test {
 protected:
  BusRig rig;
  NmMock nm{rig, R"({"WirelessEnabled": true})"};
  UpowerMock upower{rig};
  FakeTools tools;
  test::ScopedEnv user{"USER", "alice"};
  // No compositor unless a test brings its stand-in.
  test::ScopedEnv runtime{"XDG_RUNTIME_DIR", std::nullopt};
  test::ScopedEnv display{"WAYLAND_DISPLAY", std::nullopt};

  void connect_wifi(const std::vector<uint8_t>& ssid) {
    const auto device = nm.add_wifi_device("wlan0");
    const auto ap = nm.add_access_point(device, {.name = "ap0", .ssid = ssid, .strength = 80});
    nm.set_property(device, test::kNmWirelessInterface, "ActiveAccessPoint",
                    sdbus::Variant(sdbus::ObjectPath(ap)));
  }

  // Connections of this process on the private system bus, counting the one that asks (the
  // rig's own, which its calls share). The bus daemon drops a closed connection when it sees
  // its socket close, so wait for the count to come down to `expected` (bounded) rather than
  // for a fixed time.
  std::size_t own_connections_settling_at(std::size_t expected) const {
    std::size_t n = 0;
    const std::string daemon = "org.freedesktop.DBus", path = "/org/freedesktop/DBus";
    for (int attempt = 0; attempt < 500; ++attempt) {
      n = 0;
      const auto names =
          rig.call_get<std::vector<std::string>>(Bus::System, daemon, path, daemon, "ListNames");
      for (const auto& name : names) {
        if (!name.starts_with(':')) continue;
        std::uint32_t pid = 0;
        try {
          pid = rig.call_get<std::uint32_t>(Bus::System, daemon, path, daemon,
                                            "GetConnectionUnixProcessID", name);
        } catch (const sdbus::Error&) {
          continue;  // gone meanwhile
        }
        n += pid == static_cast<std::uint32_t>(getpid());
      }
      if (n == expected) break;
    }
    return n;
  }
};

TEST_F(FullSnapshot, EveryFactComesFromItsToolOrService) {
  install_phone_tools(tools);
  const auto path = tools.only_on_path();
  connect_wifi(NmMock::bytes("Kotiverkko"));
  const auto device = nm.add_wifi_device("wlan1");
  const auto hotspot_saved =
      nm.add_connection(test::nm_wifi_settings("Hotspot", NmMock::bytes("Phone"), "ap"));
  nm.add_active_connection({device}, hotspot_saved, "/", "Hotspot", test::kNmActivated);
  nm.add_connection({{"connection",
                      {{"id", sdbus::Variant(std::string("Work VPN"))},
                       {"type", sdbus::Variant(std::string("vpn"))}}}});
  nm.add_connection({{"connection",
                      {{"id", sdbus::Variant(std::string("Ethernet"))},
                       {"type", sdbus::Variant(std::string("802-3-ethernet"))}}}});
  nm.add_connection({{"connection", {{"type", sdbus::Variant(std::string("vpn"))}}}});
  nm.add_connection({{"connection",
                      {{"id", sdbus::Variant(std::string("wg0"))},
                       {"type", sdbus::Variant(std::string("wireguard"))}}}});
  rig.call(Bus::System, test::kNmBusName, test::kNmMainPath, "org.freedesktop.DBus.Mock",
           "SetConnectivity", 4u);
  upower.setup_display_device(
      {.state = 1, .percentage = 99.5, .time_to_empty = 3000, .time_to_full = 600});
  test::CompositorPeer compositor({R"({"scale":0,"automatic":1.5})"
                                   "\n"});
  test::ScopedEnv peer_runtime("XDG_RUNTIME_DIR", compositor.runtime_dir());
  test::ScopedEnv peer_display("WAYLAND_DISPLAY", test::CompositorPeer::kDisplay);

  const SystemSnapshot s = gather_unhurried();

  EXPECT_FLOAT_EQ(s.volume, 0.40f);
  EXPECT_TRUE(s.muted);
  EXPECT_EQ(s.modem_imei, "867698041234567");
  EXPECT_EQ(s.modem_operator, "Elisa");
  EXPECT_FLOAT_EQ(s.output_scale, 1.5f);
  EXPECT_TRUE(s.wifi_enabled);
  EXPECT_EQ(s.connected_ssid, "Kotiverkko");
  EXPECT_EQ(s.connectivity, 4u);
  EXPECT_TRUE(s.bluetooth_powered);
  EXPECT_EQ(s.battery, (BatteryStatus{100, true, true, -600}));
  EXPECT_EQ(s.power_profile, "power-saver");
  EXPECT_TRUE(s.night_light_enabled);
  EXPECT_EQ(s.night_light_temperature, 3500u);
  EXPECT_FLOAT_EQ(s.text_scale, 1.25f);
  EXPECT_EQ(s.screen_sleep_s, 900u);
  EXPECT_EQ(s.ipv4_address, "192.168.1.42");
  EXPECT_TRUE(s.do_not_disturb);
  EXPECT_FALSE(s.lock_screen_notifications);
  EXPECT_TRUE(s.location_enabled);
  EXPECT_FALSE(s.airplane_mode);
  EXPECT_TRUE(s.hotspot_active);
  EXPECT_TRUE(s.firewall_active);
  EXPECT_EQ(s.selinux_mode, "Permissive");
  EXPECT_TRUE(s.fingerprint_service_active);
  EXPECT_TRUE(s.fingerprints_enrolled);
  EXPECT_EQ(s.vpn_connections, (std::vector<std::string>{"Work VPN", "wg0"}));

  // Each tool once (gsettings once per key), with the arguments the facts depend on; one
  // request to the compositor.
  EXPECT_EQ(compositor.finish(), (std::vector<std::string>{"{\"action\":\"get_output_scale\"}\n"}));
  EXPECT_EQ(tools.calls("mmcli"), (std::vector<Args>{{"-m", "0", "--output-keyvalue"}}));
  EXPECT_EQ(tools.calls("wpctl"), (std::vector<Args>{{"get-volume", "@DEFAULT_AUDIO_SINK@"}}));
  EXPECT_EQ(tools.calls("fprintd-list"), (std::vector<Args>{{"alice"}}));
  EXPECT_EQ(tools.calls("systemctl"), (std::vector<Args>{{"is-active", "--quiet", "fprintd"}}));
  EXPECT_EQ(tools.calls("getenforce"), (std::vector<Args>{{}}));
  EXPECT_EQ(tools.calls("firewall-cmd"), (std::vector<Args>{{"--state"}}));
  EXPECT_TRUE(tools.calls("ufw").empty());  // firewalld answered
  EXPECT_EQ(tools.calls("rfkill"), (std::vector<Args>{{"list", "all"}}));
  const auto ip = tools.calls("ip");
  ASSERT_EQ(ip.size(), 1u);
  ASSERT_EQ(ip[0].size(), 4u);
  EXPECT_EQ(Args(ip[0].begin(), ip[0].begin() + 3), (Args{"-4", "route", "get"}));
  const auto gsettings = tools.calls("gsettings");
  EXPECT_EQ(gsettings.size(), 7u);
  for (std::size_t i = 0; i < gsettings.size(); ++i)
    for (std::size_t j = i + 1; j < gsettings.size(); ++j) EXPECT_NE(gsettings[i], gsettings[j]);
}

TEST_F(FullSnapshot, KeepsOnlyTheBatteryConnectionBetweenSweeps) {
  const auto path = tools.only_on_path();
  connect_wifi(NmMock::bytes("Net"));
  upower.setup_display_device({.percentage = 42.0});

  const SystemSnapshot first = gather_unhurried();
  const SystemSnapshot second = gather_unhurried();
  ASSERT_TRUE(first.battery && second.battery);
  EXPECT_EQ(second.battery->percent, 42);
  EXPECT_EQ(second.connected_ssid, "Net");

  // The asking connection and the one battery connection both sweeps shared; every other
  // connection of the sweeps is closed.
  EXPECT_EQ(own_connections_settling_at(2), 2u);
}

TEST_F(FullSnapshot, ASlowNetworkManagerHasOneLimitForAllItsQuestionsOfTheSweep) {
  const auto path = tools.only_on_path();
  // Four devices, the Wi-Fi one last, and eight saved connections: unhurried, the sweep asks
  // NetworkManager 19 questions.
  for (const char* name : {"eth0", "eth1", "eth2"}) nm.add_ethernet_device(name);
  connect_wifi(NmMock::bytes("Kotiverkko"));
  for (int i = 0; i < 8; ++i) {
    nm.add_connection({{"connection",
                        {{"id", sdbus::Variant("vpn" + std::to_string(i))},
                         {"type", sdbus::Variant(std::string("vpn"))}}}});
  }
  upower.setup_display_device({.percentage = 42.0});
  // Each answer comes after 250 ms; the sweep's questions to one service may take 600 ms
  // together (the program's own limit is 2 s).
  nm.delay_answers(std::chrono::milliseconds(250));

  const SystemSnapshot s = gather_snapshot(std::chrono::milliseconds(600));

  // Two answers fit in the limit and the third question is cut short by what is left of it;
  // nothing more is asked.
  const auto asked = nm.delayed_calls();
  EXPECT_GE(asked, 1u);
  EXPECT_LE(asked, 3u);
  // The facts from the question cut short on are marked unread, the state keeps its values.
  EXPECT_TRUE(s.unread.wifi_enabled || s.wifi_enabled);
  EXPECT_TRUE(s.unread.connected_ssid);
  EXPECT_TRUE(s.unread.connectivity);
  EXPECT_TRUE(s.unread.hotspot_active);
  EXPECT_TRUE(s.unread.vpn_connections);
  // UPower has a limit of its own.
  EXPECT_FALSE(s.unread.battery);
  ASSERT_TRUE(s.battery);
  EXPECT_EQ(s.battery->percent, 42);
}

TEST_F(FullSnapshot, SsidOfInvalidBytesKeepsReplacementCharactersAndBlankSsidGivesNothing) {
  const auto path = tools.only_on_path();
  connect_wifi({0xFF, 'A'});
  EXPECT_EQ(gather_unhurried().connected_ssid,
            "\xEF\xBF\xBD"
            "A");
}

TEST_F(FullSnapshot, BlankSsidGivesNoNetwork) {
  const auto path = tools.only_on_path();
  connect_wifi(NmMock::bytes("   "));
  EXPECT_EQ(gather_unhurried().connected_ssid, std::nullopt);
}

}  // namespace
}  // namespace talvio
