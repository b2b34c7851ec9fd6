// The Wi-Fi jobs: the access-point rules and the list order (pure), and scan, connect, removal
// and connectivity against a NetworkManager stand-in on a private system bus, with the jobs'
// pauses recorded instead of slept.

#include "system/wifi_jobs.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/bus_rig.h"
#include "support/nm_mock.h"
#include "system/network.h"

namespace talvio {
namespace {

using test::Bus;
using test::BusRig;
using test::NmMock;
using Pauses = std::vector<int>;

// SSIDs are byte vectors; this copies the bytes of the text unchanged, with no terminator.
std::vector<uint8_t> bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// Hidden depends only on the SSID and the rsn value, secured on flags, wpa and rsn. An SSID counts
// as hidden when it starts with "_owetm_": "_owetm" and "x_owetm_" do not qualify. The Owe row
// shows an rsn of 0x800 making a point unsecured even with flags 0x1 and wpa 0x188 set.
TEST(WifiAccessPoint, SecurityAndVisibilityFollowTheFlags) {
  struct Case {
    const char* ssid;
    uint32_t flags, wpa, rsn;
    bool hidden, secured;
  };
  const Case cases[] = {
      {"Open", 0, 0, 0, false, false},
      {"Privacy", 0x1, 0, 0, false, true},
      {"Wpa", 0, 0x188, 0, false, true},
      {"Rsn", 0, 0, 0x100, false, true},
      {"Owe", 0x1, 0x188, 0x800, false, false},
      {"OweTransition", 0, 0, 0x1000, false, false},
      {"OweHiddenHalf", 0x1, 0, 0x1800, true, false},
      {"_owetm_Garden", 0, 0, 0, true, false},
      {"_owetm", 0, 0, 0x100, false, true},
      {"x_owetm_", 0, 0, 0, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wifi_access_point_hidden(c.ssid, c.rsn), c.hidden) << c.ssid;
    EXPECT_EQ(wifi_access_point_secured(c.flags, c.wpa, c.rsn), c.secured) << c.ssid;
  }
}

// Records with the same SSID collapse into one. An active record wins whatever its strength;
// otherwise the stronger wins, and a tie keeps the first. The winner replaces the kept record
// whole: in stronger_wins, the secured flag of the weaker record is lost. Distinct SSIDs stay in
// arrival order.
TEST(WifiNetworks, MergeKeepsActiveThenStrongestThenFirst) {
  struct Case {
    const char* name;
    std::vector<WifiNetwork> records;  // in access-point order
    std::vector<WifiNetwork> merged;
  };
  const Case cases[] = {
      {"stronger_wins",
       {{"Home", false, true, false, 40}, {"Home", false, false, true, 70}},
       {{"Home", false, false, true, 70}}},
      {"active_weaker_wins",
       {{"Home", false, true, false, 70}, {"Home", true, true, false, 40}},
       {{"Home", true, true, false, 40}}},
      {"active_stays",
       {{"Home", true, true, false, 40}, {"Home", false, true, false, 90}},
       {{"Home", true, true, false, 40}}},
      {"equal_strength_keeps_first",
       {{"Twin", false, true, true, 60}, {"Twin", false, false, false, 60}},
       {{"Twin", false, true, true, 60}}},
      {"distinct_kept_in_order",
       {{"B", false, false, false, 10}, {"A", false, false, false, 20}},
       {{"B", false, false, false, 10}, {"A", false, false, false, 20}}},
  };
  for (const auto& c : cases) {
    std::vector<WifiNetwork> merged;
    for (const auto& r : c.records) merge_wifi_network(merged, r);
    EXPECT_EQ(merged, c.merged) << c.name;
  }
}

// Expected order: c, being active, comes first despite strength 5, then by falling strength; d and
// e, both at 50, keep their input order.
TEST(WifiNetworks, SortPutsActiveFirstThenStrongestStably) {
  const std::vector<WifiNetwork> in = {
      {"a", false, false, false, 10}, {"b", false, false, false, 100},
      {"c", true, false, false, 5},   {"d", false, false, false, 50},
      {"e", false, false, false, 50}, {"f", false, false, false, 0}};
  std::vector<std::string> order;
  for (const auto& n : sort_wifi_networks(in)) order.push_back(n.ssid);
  EXPECT_EQ(order, (std::vector<std::string>{"c", "b", "d", "e", "a", "f"}));
}

// --- against the NetworkManager stand-in -----------------------------------------------------

class WifiJobs : public testing::Test {
 protected:
  BusRig rig;
  NmMock nm{rig};
  Pauses pauses;
  std::function<void()> on_pause;

  // The returned Sleeper never sleeps: it records the requested milliseconds, then calls on_pause.
  // The hook therefore sees pauses.size() already counting the current pause.
  Sleeper recorder() {
    return [this](std::chrono::milliseconds ms) {
      pauses.push_back(static_cast<int>(ms.count()));
      if (on_pause) on_pause();
    };
  }

  std::string add_ap(const std::string& device, const std::string& name, std::vector<uint8_t> ssid,
                     uint8_t strength, uint32_t flags = 0, uint32_t wpa = 0, uint32_t rsn = 0) {
    return nm.add_access_point(device, {name, std::move(ssid), strength, flags, wpa, rsn});
  }
};

TEST_F(WifiJobs, ScanListsOneRecordPerNetworkWithItsFlags) {
  const auto dev = nm.add_wifi_device();
  nm.complete_scans(dev);
  nm.add_connection(test::nm_wifi_settings("Cafe", bytes("Cafe")));
  // The saved connection's stored SSID has blanks around Office, yet the Office network is listed
  // as saved.
  nm.add_connection(test::nm_wifi_settings("Office", bytes(" Office ")));
  const auto home_weak = add_ap(dev, "ap1", bytes("Home"), 40, 0, 0, 0x100);
  add_ap(dev, "ap2", bytes("Home"), 70, 0, 0, 0x100);
  add_ap(dev, "ap3", bytes("Cafe"), 80);
  add_ap(dev, "ap4", bytes("Office"), 55, 0x1);
  add_ap(dev, "ap5", bytes("Garden"), 30, 0x1, 0, 0x800);
  add_ap(dev, "ap6", bytes("GardenT"), 90, 0x1, 0, 0x1800);
  add_ap(dev, "ap7", bytes("_owetm_Garden"), 90);
  add_ap(dev, "ap8", bytes("_owetm"), 20, 0, 0x188);
  // An SSID of blanks and the empty SSID of ap10 are both absent from the result, as are the
  // hidden _owetm_Garden and GardenT.
  add_ap(dev, "ap9", bytes("   "), 95);
  add_ap(dev, "ap10", {}, 95, 0x1);
  add_ap(dev, "ap11", bytes("Twin"), 60, 0, 0x188);
  add_ap(dev, "ap12", bytes("Twin"), 60);
  add_ap(dev, "ap13", {0xFF, 'A'}, 10);
  // The weaker Home point is active, so Home is listed with strength 40, not 70, and comes first.
  nm.set_active_access_point(dev, home_weak);

  // Records read as ssid, active, secured, saved, strength. Twin keeps its first record, the
  // secured one, at equal strength. Garden is unsecured by its rsn value. ap13's invalid 0xFF byte
  // comes out as the three bytes shown before "A".
  EXPECT_EQ(scan_wifi_networks(recorder()),
            (std::vector<WifiNetwork>{{"Home", true, true, false, 40},
                                      {"Cafe", false, false, true, 80},
                                      {"Twin", false, true, false, 60},
                                      {"Office", false, true, true, 55},
                                      {"Garden", false, false, false, 30},
                                      {"_owetm", false, true, false, 20},
                                      {"\xEF\xBF\xBD"
                                       "A",
                                       false, false, false, 10}}));
  EXPECT_EQ(pauses, (Pauses{400}));  // the scan finished before the first look
  EXPECT_EQ(nm.calls(dev, "RequestScan").size(), 1u);
}

// A scan that never ends and a refused request are both bounded, and both still return what the
// device already lists.
TEST_F(WifiJobs, ScanWaitIsBoundedByRefusalsAndByAScanThatNeverEnds) {
  const auto dev = nm.add_wifi_device();
  add_ap(dev, "ap1", bytes("Home"), 40, 0x1);
  const std::vector<WifiNetwork> listed = {{"Home", false, true, false, 40}};

  // The stand-in accepts requests but never finishes a scan: ten looks, then the list.
  EXPECT_EQ(scan_wifi_networks(recorder()), listed);
  // With no finished scan, the job pauses ten times at 400 ms, then lists the points anyway.
  EXPECT_EQ(pauses, Pauses(10, 400));

  // Every request refused: five tries, no wait for a scan, then what is already known.
  pauses.clear();
  nm.refuse_scans(dev);
  // The RequestScan calls of the first scan are cleared, so the count below covers only the
  // refused attempts.
  nm.clear_calls(dev);
  EXPECT_EQ(scan_wifi_networks(recorder()), listed);
  // Five refused requests give five pauses of 500 ms and no pause waiting for a scan.
  EXPECT_EQ(pauses, Pauses(5, 500));
  EXPECT_EQ(nm.calls(dev, "RequestScan").size(), 5u);
}

TEST_F(WifiJobs, ScanWaitWithoutLastScanBeforeTheRequest) {
  // A device that publishes LastScan only once a scan has run, and one that never does.
  struct Case {
    const char* name;
    const char* request_scan;
    Pauses pauses;
  };
  // In the first case RequestScan creates LastScan, and one 400 ms pause suffices. In the second
  // an empty body never publishes it, and the job waits the same ten pauses as for a scan that
  // never ends.
  const Case cases[] = {
      {"appears_after_the_request",
       "if 'LastScan' not in self.props['org.freedesktop.NetworkManager.Device.Wireless']:\n"
       "    self.AddProperty('org.freedesktop.NetworkManager.Device.Wireless', 'LastScan', "
       "dbus.Int64(5))",
       {400}},
      {"never_readable", "", Pauses(10, 400)},
  };
  // Each case adds a device of its own with no access points, so the list is empty, and removes
  // that device at the end so the next case scans only its own.
  for (const auto& c : cases) {
    const std::string dev = rig.call_get<std::string>(
        Bus::System, test::kNmBusName, test::kNmMainPath, "org.freedesktop.DBus.Mock",
        "AddWiFiDevice", std::string(c.name), std::string(c.name), int32_t{100});
    rig.mock_add_method(Bus::System, test::kNmBusName, dev, test::kNmWirelessInterface,
                        "RequestScan", "a{sv}", "", c.request_scan);
    pauses.clear();
    EXPECT_TRUE(scan_wifi_networks(recorder()).empty()) << c.name;
    EXPECT_EQ(pauses, c.pauses) << c.name;
    rig.call(Bus::System, test::kNmBusName, test::kNmMainPath, "org.freedesktop.DBus.Mock",
             "RemoveObject", dev);
  }
}

// With only an Ethernet device, both jobs fail before any pause and before any connection is
// added.
TEST_F(WifiJobs, ScanAndConnectWithoutAWifiDeviceReportFailure) {
  nm.add_ethernet_device();
  EXPECT_TRUE(scan_wifi_networks(recorder()).empty());
  EXPECT_FALSE(connect_wifi("Home", std::string("secret"), recorder()));
  EXPECT_TRUE(pauses.empty());
  EXPECT_TRUE(nm.calls(test::kNmManagerPath, "AddAndActivateConnection").empty());
}

struct ConnectCase {
  const char* name;
  const char* ssid;
  std::optional<std::string> password;
  bool saved;
  uint32_t first_state;     // of the new active connection
  int change_after_pauses;  // -1: never
  uint32_t changed_state;
  bool ok;
  std::optional<std::string> psk;  // the security group's password; nothing: no such group
  const char* specific;            // access point name, or "/"
  int pauses;
  bool saved_afterwards;
};

void PrintTo(const ConnectCase& c, std::ostream* os) {
  *os << c.name;
}

class WifiConnect : public WifiJobs, public testing::WithParamInterface<ConnectCase> {
 protected:
  // The stand-in's activations start in the given state; a raising body refuses them.
  void activations_start_in(uint32_t state) {
    // Python body appended to both activation methods: it sets the State property of the new
    // active-connection object to the given number.
    const std::string set_state = fmt::format(
        "objects[ac].Set('org.freedesktop.NetworkManager.Connection.Active', 'State', "
        "dbus.UInt32({}))\n",
        state);
    // Both activation methods are replaced, so activations of a saved connection and of a new one
    // both start in the same state.
    rig.mock_add_method(Bus::System, test::kNmBusName, test::kNmManagerPath,
                        test::kNmManagerInterface, "ActivateConnection", "ooo", "o",
                        "ac = self.activate_connection(self, args[0], args[1], args[2])\n" +
                            set_state + "ret = ac\n");
    // The new connection is added through the Settings object before activation, and both paths
    // are returned in that order.
    rig.mock_add_method(Bus::System, test::kNmBusName, test::kNmManagerPath,
                        test::kNmManagerInterface, "AddAndActivateConnection", "a{sa{sv}}oo", "oo",
                        "conn = objects['/org/freedesktop/NetworkManager/Settings']"
                        ".SettingsAddConnection(args[0])\n"
                        "ac = self.activate_connection(self, conn, args[1], args[2])\n" +
                            set_state + "ret = (dbus.ObjectPath(conn), dbus.ObjectPath(ac))\n");
  }
};

TEST_P(WifiConnect, ActivatesSavedOrAddsNewAndWaitsForActivation) {
  const auto& c = GetParam();
  const auto dev = nm.add_wifi_device();
  add_ap(dev, "home1", bytes("Home"), 40, 0x1, 0, 0x100);
  add_ap(dev, "home2", bytes("Home"), 70, 0x1, 0, 0x100);
  add_ap(dev, "home3", bytes("Home"), 70, 0x1, 0, 0x100);
  add_ap(dev, "cafe", bytes("Cafe"), 50);
  std::string saved_path;
  if (c.saved) saved_path = nm.add_connection(test::nm_wifi_settings(c.ssid, bytes(c.ssid)));
  activations_start_in(c.first_state);
  // In the cases, a state of 2 ends the wait with success and 4 with failure, while 1 keeps the
  // job pausing. A change_after_pauses of -1 never matches a count, so that state never changes.
  on_pause = [&] {
    if (static_cast<int>(pauses.size()) == c.change_after_pauses) {
      nm.set_property(nm.active_connection_paths().back(), test::kNmActiveInterface, "State",
                      sdbus::Variant(c.changed_state));
    }
  };

  EXPECT_EQ(connect_wifi(c.ssid, c.password, recorder()), c.ok);
  // The job stops at the pause in which the state changes, so pauses equals change_after_pauses
  // when one is set; an activation that never settles gives up after 60 pauses.
  EXPECT_EQ(static_cast<int>(pauses.size()), c.pauses);

  // The specific object is the access point the job chose: home2 for Home, the first of the two
  // points at 70. An SSID not seen in the scan gets "/".
  const std::string specific =
      c.specific == std::string("/")
          ? "/"
          : "/org/freedesktop/NetworkManager/AccessPoint/" + std::string(c.specific);
  const auto activations = nm.calls(test::kNmManagerPath, "ActivateConnection");
  const auto additions = nm.calls(test::kNmManagerPath, "AddAndActivateConnection");
  if (c.saved) {
    // The saved connection brings its own secrets: nothing new is added, whatever was typed.
    ASSERT_EQ(activations.size(), 1u);
    EXPECT_TRUE(additions.empty());
    EXPECT_EQ(std::string(activations[0][0].get<sdbus::ObjectPath>()), saved_path);
    EXPECT_EQ(std::string(activations[0][1].get<sdbus::ObjectPath>()), dev);
    EXPECT_EQ(std::string(activations[0][2].get<sdbus::ObjectPath>()), specific);
    EXPECT_EQ(nm.saved_connection_paths(), std::vector<std::string>{saved_path});
    return;
  }
  ASSERT_EQ(additions.size(), 1u);
  // For a new network, the added settings carry the SSID as id and as SSID bytes, the wireless
  // type, and infrastructure mode.
  const auto settings = additions[0][0].get<ConnectionSettings>();
  EXPECT_EQ(settings_string(settings, "connection", "id"), c.ssid);
  EXPECT_EQ(settings_string(settings, "connection", "type"), "802-11-wireless");
  EXPECT_EQ(ssid_text(settings), c.ssid);
  EXPECT_EQ(settings_string(settings, "802-11-wireless", "mode"), "infrastructure");
  EXPECT_EQ(std::string(additions[0][1].get<sdbus::ObjectPath>()), dev);
  EXPECT_EQ(std::string(additions[0][2].get<sdbus::ObjectPath>()), specific);
  // Every case with a password, the empty one included, adds a third group of two keys, key-mgmt
  // and psk, and a security key in the wireless group. Without a password there are only two
  // groups and two wireless keys.
  if (c.psk) {
    EXPECT_EQ(settings.size(), 3u);
    EXPECT_EQ(settings.at("802-11-wireless").size(), 3u);
    EXPECT_EQ(settings_string(settings, "802-11-wireless", "security"), "802-11-wireless-security");
    EXPECT_EQ(settings.at("802-11-wireless-security").size(), 2u);
    EXPECT_EQ(settings_string(settings, "802-11-wireless-security", "key-mgmt"), "wpa-psk");
    EXPECT_EQ(settings_string(settings, "802-11-wireless-security", "psk"), *c.psk);
  } else {
    EXPECT_EQ(settings.size(), 2u);
    EXPECT_EQ(settings.at("802-11-wireless").size(), 2u);
  }
  // A failed attempt leaves no new saved connection behind.
  EXPECT_EQ(nm.saved_connection_paths().size(), c.saved_afterwards ? 1u : 0u);
}

// Each instance is named by its case name. Failing new attempts leave no saved connection, while a
// failing saved network keeps its own.
INSTANTIATE_TEST_SUITE_P(
    Attempts, WifiConnect,
    testing::Values(ConnectCase{"saved_network_activates_its_connection", "Home",
                                "typed but unused", true, 1, 2, 2, true, std::nullopt, "home2", 2,
                                true},
                    ConnectCase{"saved_network_that_fails_stays_saved", "Cafe", std::nullopt, true,
                                1, 3, 4, false, std::nullopt, "cafe", 3, true},
                    ConnectCase{"new_secured_network_with_password", "Home", "correct horse", false,
                                1, 3, 2, true, "correct horse", "home2", 3, true},
                    ConnectCase{"new_network_with_empty_password_is_still_secured", "Home", "",
                                false, 2, -1, 0, true, "", "home2", 0, true},
                    ConnectCase{"new_open_network_that_fails_is_deleted", "Cafe", std::nullopt,
                                false, 4, -1, 0, false, std::nullopt, "cafe", 0, false},
                    ConnectCase{"activation_that_never_ends_gives_up", "Cafe", std::nullopt, false,
                                1, -1, 0, false, std::nullopt, "cafe", 60, false},
                    ConnectCase{"network_out_of_sight_has_no_specific_object", "Hidden", "pw",
                                false, 2, -1, 0, true, "pw", "/", 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WifiJobs, RefusedAdditionSavesNothing) {
  const auto dev = nm.add_wifi_device();
  add_ap(dev, "cafe", bytes("Cafe"), 50);
  // The addition is refused with a DBus error, so connect_wifi fails before any wait and nothing
  // is saved.
  rig.mock_add_method(Bus::System, test::kNmBusName, test::kNmManagerPath,
                      test::kNmManagerInterface, "AddAndActivateConnection", "a{sa{sv}}oo", "oo",
                      "raise dbus.exceptions.DBusException('no secrets', "
                      "name='org.freedesktop.NetworkManager.AgentManager.NoSecrets')");
  EXPECT_FALSE(connect_wifi("Cafe", std::nullopt, recorder()));
  EXPECT_TRUE(nm.saved_connection_paths().empty());
  EXPECT_TRUE(pauses.empty());
}

// The removal worker deletes only Wi-Fi connections whose SSID is Home. A stored SSID of "Home\t"
// still matches. The id Home on a VPN does not, and Homeward is not a match either.
TEST_F(WifiJobs, RemovalDeletesEverySavedConnectionOfTheNetwork) {
  const auto keep = nm.add_connection(test::nm_wifi_settings("Homeward", bytes("Homeward")));
  nm.add_connection(test::nm_wifi_settings("Home", bytes("Home")));
  nm.add_connection(test::nm_wifi_settings("Home 1", bytes("Home\t")));
  const auto vpn =
      nm.add_connection(test::NmSettings{{"connection",
                                          {{"id", sdbus::Variant(std::string("Home"))},
                                           {"type", sdbus::Variant(std::string("vpn"))}}}});
  wifi_remove_worker("Home");
  EXPECT_EQ(nm.saved_connection_paths(), (std::vector<std::string>{keep, vpn}));
}

TEST_F(WifiJobs, OurHotspotIsNeverTakenForANetworkOfTheSameName) {
  const auto dev = nm.add_wifi_device();
  nm.complete_scans(dev);
  // The hotspot connection is stored with mode ap and carries the same SSID as the visible
  // network.
  const auto hotspot =
      nm.add_connection(test::nm_wifi_settings("Hotspot", bytes("Talvio Phone"), "ap"));
  add_ap(dev, "other_phone", bytes("Talvio Phone"), 60, 0x1, 0, 0x100);
  rig.mock_add_method(Bus::System, test::kNmBusName, test::kNmManagerPath,
                      test::kNmManagerInterface, "AddAndActivateConnection", "a{sa{sv}}oo", "oo",
                      "conn = objects['/org/freedesktop/NetworkManager/Settings']"
                      ".SettingsAddConnection(args[0])\n"
                      "ac = self.activate_connection(self, conn, args[1], args[2])\n"
                      "ret = (dbus.ObjectPath(conn), dbus.ObjectPath(ac))\n");

  // The network of the same name is listed as not saved, so the hotspot does not count as its
  // connection.
  EXPECT_EQ(scan_wifi_networks(recorder()),
            (std::vector<WifiNetwork>{{"Talvio Phone", false, true, false, 60}}));
  // Connecting adds a new connection rather than activating the hotspot.
  EXPECT_TRUE(connect_wifi("Talvio Phone", std::string("their password"), recorder()));
  EXPECT_TRUE(nm.calls(test::kNmManagerPath, "ActivateConnection").empty());
  ASSERT_EQ(nm.calls(test::kNmManagerPath, "AddAndActivateConnection").size(), 1u);

  // Forgetting the network removes the connection just made, not the hotspot, which still starts.
  remove_wifi_network("Talvio Phone");
  // Only the hotspot remains, so removal by name skipped the connection in ap mode.
  EXPECT_EQ(nm.saved_connection_paths(), std::vector<std::string>{hotspot});
  set_hotspot(true);
  const auto activations = nm.calls(test::kNmManagerPath, "ActivateConnection");
  ASSERT_EQ(activations.size(), 1u);
  // set_hotspot then activates the hotspot connection, which the earlier removal left in place.
  EXPECT_EQ(std::string(activations[0][0].get<sdbus::ObjectPath>()), hotspot);
}

TEST_F(WifiJobs, ConnectivityChecksAndFallsBackToTheProperty) {
  rig.call(Bus::System, test::kNmBusName, test::kNmMainPath, "org.freedesktop.DBus.Mock",
           "SetConnectivity", uint32_t{4});
  EXPECT_EQ(check_connectivity(), 4u);
  EXPECT_EQ(nm.calls(test::kNmManagerPath, "CheckConnectivity").size(), 1u);

  // A check that fails, or answers in another form, leaves the property to tell.
  rig.call(Bus::System, test::kNmBusName, test::kNmMainPath, "org.freedesktop.DBus.Mock",
           "SetConnectivity", uint32_t{2});
  struct Answer {
    const char* signature;
    const char* body;
  };
  // One answer raises a permission error; the other returns a string where a number is expected.
  // Both fall back to the property, set to 2 above.
  const Answer answers[] = {
      {"u",
       "raise dbus.exceptions.DBusException('off', "
       "name='org.freedesktop.NetworkManager.PermissionDenied')"},
      {"s", "ret = 'full'"},
  };
  for (const auto& a : answers) {
    rig.mock_add_method(Bus::System, test::kNmBusName, test::kNmManagerPath,
                        test::kNmManagerInterface, "CheckConnectivity", "", a.signature, a.body);
    EXPECT_EQ(check_connectivity(), 2u) << a.body;
  }

  nm.stop();
  EXPECT_EQ(check_connectivity(), 0u);
}

// Without a system bus, every job returns its fallback without pausing, and the removal worker
// returns without failing the test.
TEST(WifiJobsWithoutBus, EveryJobGivesItsFallback) {
  BusRig rig(BusRig::Options{.system_bus = false});
  EXPECT_TRUE(scan_wifi_networks([](auto) { FAIL() << "no pause expected"; }).empty());
  EXPECT_FALSE(connect_wifi("Home", std::nullopt, [](auto) { FAIL() << "no pause expected"; }));
  EXPECT_EQ(check_connectivity(), 0u);
  wifi_remove_worker("Home");
}

}  // namespace
}  // namespace talvio
