// The NetworkManager client: SSID text and settings lookups (pure), and every operation against a
// NetworkManager stand-in on a private system bus, with it absent and with no system bus at all.
#include "system/network.h"

#include <gtest/gtest.h>

#include "support/bus_rig.h"
#include "support/nm_mock.h"

namespace talvio {
namespace {

using test::Bus;
using test::BusRig;
using test::NmMock;

// Copies the text's bytes unchanged; used for SSIDs and connection ids built from plain text.
std::vector<uint8_t> bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// A parameter row: the raw SSID bytes and the text they decode to, or nullopt when nothing is left
// after trimming.
struct SsidCase {
  const char* name;
  std::vector<uint8_t> bytes;
  std::optional<std::string> text;
};

// Invalid UTF-8 decodes to replacement sequences. A cut-off sequence becomes one replacement,
// while an overlong form or a surrogate becomes one per byte. White space is trimmed at both ends,
// Unicode spaces included. A replacement is not white space, so " \xFF " keeps it.
const std::vector<SsidCase> kSsidCases = {
    {"plain", bytes("Home"), "Home"},
    {"inner_spaces_kept", bytes("My Net 5G"), "My Net 5G"},
    {"ascii_white_space_trimmed", bytes(" \t Cafe\r\n"), "Cafe"},
    {"unicode_white_space_trimmed", bytes("\xC2\xA0Net\xE3\x80\x80"), "Net"},
    {"only_spaces", bytes("   "), std::nullopt},
    {"empty", {}, std::nullopt},
    {"invalid_byte_replaced",
     {0xFF, 0x41},
     "\xEF\xBF\xBD"
     "A"},
    {"truncated_sequence_is_one_replacement",
     {0xE2, 0x82, 0x41},
     "\xEF\xBF\xBD"
     "A"},
    {"truncated_at_end", {0x41, 0xF0, 0x9F, 0x98}, "A\xEF\xBF\xBD"},
    {"overlong_form_replaced_per_byte", {0xC0, 0x80}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"surrogate_replaced_per_byte", {0xED, 0xA0, 0x80}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"four_byte_character_kept", bytes("\xF0\x9F\x93\xB6 Net"), "\xF0\x9F\x93\xB6 Net"},
    {"replacement_is_not_trimmed", {0x20, 0xFF, 0x20}, "\xEF\xBF\xBD"},
};

// Lets gtest show a row by its name instead of dumping its bytes.
void PrintTo(const SsidCase& c, std::ostream* os) {
  *os << c.name;
}

class SsidTextFromBytes : public testing::TestWithParam<SsidCase> {};

TEST_P(SsidTextFromBytes, DecodesLossilyAndTrims) {
  EXPECT_EQ(ssid_text_from_bytes(GetParam().bytes), GetParam().text);
}

// The row name becomes the test name, so it must stay a valid gtest identifier.
INSTANTIATE_TEST_SUITE_P(Cases, SsidTextFromBytes, testing::ValuesIn(kSsidCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SsidText, ReadsOnlyAByteArrayUnderWirelessSsid) {
  ConnectionSettings with_bytes;
  // A byte array is decoded like the rows above, with the invalid byte becoming a replacement.
  with_bytes["802-11-wireless"]["ssid"] = sdbus::Variant(std::vector<uint8_t>{0xFF, 0x41});
  EXPECT_EQ(ssid_text(with_bytes),
            "\xEF\xBF\xBD"
            "A");

  ConnectionSettings as_string;
  as_string["802-11-wireless"]["ssid"] = sdbus::Variant(std::string("Home"));
  // The same SSID held as a string is not read.
  EXPECT_EQ(ssid_text(as_string), std::nullopt);

  ConnectionSettings blank;
  blank["802-11-wireless"]["ssid"] = sdbus::Variant(bytes("   "));
  // A value of blanks only leaves nothing after trimming.
  EXPECT_EQ(ssid_text(blank), std::nullopt);

  ConnectionSettings elsewhere;
  // An "ssid" under another group gives nothing, and so does a wireless group without one.
  elsewhere["connection"]["ssid"] = sdbus::Variant(bytes("Home"));
  elsewhere["802-11-wireless"]["mode"] = sdbus::Variant(std::string("ap"));
  EXPECT_EQ(ssid_text(elsewhere), std::nullopt);
  EXPECT_EQ(ssid_text(ConnectionSettings{}), std::nullopt);
}

TEST(SettingsString, FindsOnlyStringsUnderTheExactGroupAndKey) {
  ConnectionSettings settings;
  settings["connection"]["id"] = sdbus::Variant(std::string("Office VPN"));
  settings["connection"]["type"] = sdbus::Variant(std::string("vpn"));
  settings["connection"]["timestamp"] = sdbus::Variant(uint64_t{17});
  settings["802-11-wireless"]["ssid"] = sdbus::Variant(bytes("Home"));
  // A group that exists but holds no key at all.
  settings["ipv4"];  // a group without entries

  struct Case {
    const char* group;
    const char* key;
    std::optional<std::string> expected;
  };
  // Values come back only for string variants under the exact, case-sensitive group and key. A
  // number, a byte array, a missing key, an empty group and a missing group all give nullopt.
  const Case cases[] = {
      {"connection", "id", "Office VPN"},
      {"connection", "type", "vpn"},
      {"connection", "timestamp", std::nullopt},
      {"802-11-wireless", "ssid", std::nullopt},
      {"Connection", "id", std::nullopt},
      {"connection", "ID", std::nullopt},
      {"connection", "uuid", std::nullopt},
      {"ipv4", "method", std::nullopt},
      {"vpn", "id", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(settings_string(settings, c.group, c.key), c.expected) << c.group << "/" << c.key;
  }
}

// --- against the NetworkManager stand-in -----------------------------------------------------

class NetworkManagerClient : public testing::Test {
 protected:
  BusRig rig;
  NmMock nm{rig};
  std::unique_ptr<BusLink> bus = open_system_bus();

  std::string add_saved(const std::string& id, const std::string& mode) {
    return nm.add_connection(test::nm_wifi_settings(id, bytes(id), mode));
  }
  // Reads a recorded object-path argument as a plain string for comparison.
  static std::string object_path_arg(const sdbus::Variant& value) {
    return value.get<sdbus::ObjectPath>();
  }
};

TEST_F(NetworkManagerClient, FindsTheFirstWifiDeviceOnly) {
  ASSERT_NE(bus, nullptr);
  // An ethernet device alone gives nothing, and of two Wi-Fi devices the one added first is found.
  nm.add_ethernet_device("eth0");
  EXPECT_EQ(find_wifi_device(*bus), std::nullopt);
  const auto wlan0 = nm.add_wifi_device("wlan0");
  nm.add_wifi_device("wlan1");
  EXPECT_EQ(find_wifi_device(*bus), wlan0);
}

TEST_F(NetworkManagerClient, DeviceListOfAnotherTypeFindsNothing) {
  nm.add_wifi_device("wlan0");
  // GetDevices is replaced by a method returning one string instead of a list of paths. The reply
  // cannot be read, so nothing is found even though a Wi-Fi device exists.
  rig.mock_add_method(Bus::System, test::kNmBusName, test::kNmManagerPath,
                      test::kNmManagerInterface, "GetDevices", "", "s", "ret = 'wlan0'");
  EXPECT_EQ(find_wifi_device(*bus), std::nullopt);
}

TEST_F(NetworkManagerClient, ConnectivityIsPassedThrough) {
  // Each value set through the mock is read back unchanged, 0 included.
  for (uint32_t value : {1u, 2u, 3u, 4u, 0u}) {
    rig.call(Bus::System, test::kNmBusName, test::kNmMainPath, "org.freedesktop.DBus.Mock",
             "SetConnectivity", value);
    EXPECT_EQ(nm_connectivity(), value);
  }
  // A Connectivity property of the wrong type reads as 0.
  nm.set_property(test::kNmManagerPath, test::kNmManagerInterface, "Connectivity",
                  sdbus::Variant(std::string("full")));
  EXPECT_EQ(nm_connectivity(), 0u);
}

TEST_F(NetworkManagerClient, WirelessSwitchWritesWirelessEnabled) {
  // The values alternate, so each write is seen to change the property.
  for (bool enabled : {false, true, false}) {
    EXPECT_TRUE(set_wireless_enabled(enabled));
    EXPECT_EQ(nm.get_property(test::kNmManagerPath, test::kNmManagerInterface, "WirelessEnabled")
                  .get<bool>(),
              enabled);
  }
}

TEST_F(NetworkManagerClient, SavedConnectionsKeepOrderAndSkipUnreadableOnes) {
  const auto first = add_saved("First", "infrastructure");
  // A listed path whose settings cannot be read, placed between the two. It is passed over, and
  // the order of the rest is kept.
  nm.add_unreadable_connection_path("/org/freedesktop/NetworkManager/Settings/gone");
  const auto second = add_saved("Second", "ap");

  const auto saved = list_saved_connections(*bus);
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].path, first);
  EXPECT_EQ(settings_string(saved[0].settings, "connection", "id"), "First");
  EXPECT_EQ(ssid_text(saved[0].settings), "First");
  EXPECT_EQ(saved[1].path, second);
  EXPECT_EQ(settings_string(saved[1].settings, "802-11-wireless", "mode"), "ap");
}

TEST_F(NetworkManagerClient, HotspotOnActivatesTheFirstConnectionInApModeOnly) {
  const auto device = nm.add_wifi_device();
  // Mode is compared exactly: "AP" and " ap" are not hotspots. "Hotspot" is the first connection
  // that is, and "Second hotspot" is never used.
  add_saved("Upper", "AP");
  add_saved("Spaced", " ap");
  const auto hotspot = add_saved("Hotspot", "ap");
  add_saved("Second hotspot", "ap");

  EXPECT_TRUE(set_hotspot(true));

  const auto calls = nm.calls(test::kNmManagerPath, "ActivateConnection");
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].size(), 3u);
  EXPECT_EQ(object_path_arg(calls[0][0]), hotspot);
  EXPECT_EQ(object_path_arg(calls[0][1]), device);
  // The activation arguments are the connection, the device, and "/" as the specific object.
  EXPECT_EQ(object_path_arg(calls[0][2]), "/");
  // The activation then shows up as an active hotspot.
  EXPECT_TRUE(find_active_hotspot(*bus).has_value());
}

TEST_F(NetworkManagerClient, HotspotOnWithoutWifiDeviceActivatesNothing) {
  nm.add_ethernet_device();
  add_saved("Hotspot", "ap");
  EXPECT_FALSE(set_hotspot(true));
  // Without a Wi-Fi device, set_hotspot fails before activating anything.
  EXPECT_TRUE(nm.calls(test::kNmManagerPath, "ActivateConnection").empty());
}

TEST_F(NetworkManagerClient, HotspotOnWithoutApConnectionActivatesNothing) {
  nm.add_wifi_device();
  add_saved("Home", "infrastructure");
  EXPECT_FALSE(set_hotspot(true));
  EXPECT_TRUE(nm.calls(test::kNmManagerPath, "ActivateConnection").empty());
}

TEST_F(NetworkManagerClient, HotspotOffDeactivatesTheActiveConnectionNotTheSavedOne) {
  const auto device = nm.add_wifi_device();
  const auto home = add_saved("Home", "infrastructure");
  const auto hotspot = add_saved("Hotspot", "ap");
  // An active connection in infrastructure mode, which must not count as a hotspot.
  nm.add_active_connection({device}, home, "/", "home", test::kNmActivated);

  // With no active ap-mode connection, turning the hotspot off fails and calls nothing.
  EXPECT_FALSE(set_hotspot(false));  // nothing to stop yet
  EXPECT_TRUE(nm.calls(test::kNmManagerPath, "DeactivateConnection").empty());
  EXPECT_EQ(find_active_hotspot(*bus), std::nullopt);

  const auto active =
      nm.add_active_connection({device}, hotspot, "/", "hotspot", test::kNmActivated);
  EXPECT_EQ(find_active_hotspot(*bus), active);

  // The path deactivated is the active connection's, not `hotspot`, the saved one.
  EXPECT_TRUE(set_hotspot(false));
  const auto calls = nm.calls(test::kNmManagerPath, "DeactivateConnection");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(object_path_arg(calls[0][0]), active);
  EXPECT_EQ(find_active_hotspot(*bus), std::nullopt);
}

TEST_F(NetworkManagerClient, ActiveHotspotLookupSkipsUnreadableEntries) {
  const auto device = nm.add_wifi_device();
  const auto hotspot = add_saved("Hotspot", "ap");
  const auto doomed = add_saved("Doomed", "ap");
  // This entry is added first, so the lookup meets the broken entry before the good one.
  const auto broken = nm.add_active_connection({device}, doomed, "/", "broken", test::kNmActivated);
  const auto active =
      nm.add_active_connection({device}, hotspot, "/", "hotspot", test::kNmActivated);
  // Remove the saved connection behind the first active one without touching the active list.
  rig.call(Bus::System, test::kNmBusName, test::kNmMainPath, "org.freedesktop.DBus.Mock",
           "RemoveObject", doomed);
  // Confirms that the broken entry is still first in the active list.
  ASSERT_EQ(nm.active_connection_paths().front(), broken);
  EXPECT_EQ(find_active_hotspot(*bus), active);
}

// One run of wait_for_activation: the starting state, after how many pauses the connection turns
// activated, and the expected answer and pause count.
struct ActivationCase {
  const char* name;
  uint32_t first_state;
  int activated_after_pauses;  // -1: never changes
  bool expected;
  int expected_pauses;
};

void PrintTo(const ActivationCase& c, std::ostream* os) {
  *os << c.name;
}

class ActivationWait : public NetworkManagerClient,
                       public testing::WithParamInterface<ActivationCase> {};

TEST_P(ActivationWait, EndsOnActivatedOrAnyStateButActivating) {
  const auto& c = GetParam();
  const auto device = nm.add_wifi_device();
  const auto saved = add_saved("Home", "infrastructure");
  const auto active = nm.add_active_connection({device}, saved, "/", "home", c.first_state);
  int pauses = 0;
  // The pause is injected, so nothing sleeps. Each call stands for one 500 ms wait that the
  // function would otherwise make.
  const bool ok = wait_for_activation(*bus, active, [&](std::chrono::milliseconds pause) {
    EXPECT_EQ(pause, std::chrono::milliseconds(500));
    ++pauses;
    // Switching to activated inside a pause means the read after that pause sees it.
    if (pauses == c.activated_after_pauses) {
      nm.set_property(active, test::kNmActiveInterface, "State",
                      sdbus::Variant(test::kNmActivated));
    }
  });
  EXPECT_EQ(ok, c.expected);
  EXPECT_EQ(pauses, c.expected_pauses);
}

// The state numbers are NetworkManager's: 0 unknown, 1 activating, 2 activated, 4 deactivated.
// Only 1 keeps the wait going. A connection still activating after 60 pauses, 30 s at 500 ms each,
// counts as failed.
INSTANTIATE_TEST_SUITE_P(
    States, ActivationWait,
    testing::Values(ActivationCase{"activated_at_once", 2, -1, true, 0},
                    ActivationCase{"deactivated_at_once", 4, -1, false, 0},
                    ActivationCase{"unknown_state_fails", 0, -1, false, 0},
                    ActivationCase{"activated_after_three_pauses", 1, 3, true, 3},
                    ActivationCase{"activating_forever_gives_up_after_60_reads", 1, -1, false, 60}),
    [](const auto& info) { return std::string(info.param.name); });

// The path names no object, so the first read fails and the wait ends without pausing.
TEST_F(NetworkManagerClient, ActivationWaitOnAVanishedConnectionFails) {
  int pauses = 0;
  EXPECT_FALSE(wait_for_activation(*bus, "/org/freedesktop/NetworkManager/ActiveConnection/9",
                                   [&](auto) { ++pauses; }));
  EXPECT_EQ(pauses, 0);
}

TEST_F(NetworkManagerClient, DeleteRemovesTheSavedConnection) {
  const auto keep = add_saved("Keep", "infrastructure");
  const auto drop = add_saved("Drop", "infrastructure");
  delete_connection(*bus, drop);
  // The second delete meets no object and must neither throw nor change the list.
  delete_connection(*bus, drop);  // already gone: ignored
  EXPECT_EQ(nm.saved_connection_paths(), std::vector<std::string>{keep});
}

// --- fallbacks -------------------------------------------------------------------------------

struct AbsenceCase {
  const char* name;
  bool system_bus;
};

void PrintTo(const AbsenceCase& c, std::ostream* os) {
  *os << c.name;
}

class WithoutNetworkManager : public testing::TestWithParam<AbsenceCase> {};

TEST_P(WithoutNetworkManager, EveryOperationGivesItsFallback) {
  // With system_bus false the rig gives no system bus at all; with true there is a bus but no
  // NetworkManager on it.
  BusRig rig(BusRig::Options{.system_bus = GetParam().system_bus});
  // These take no bus argument, so they reach the bus on their own and must each fall back by
  // themselves.
  EXPECT_EQ(nm_connectivity(), 0u);
  EXPECT_FALSE(set_wireless_enabled(true));
  EXPECT_FALSE(set_hotspot(true));
  EXPECT_FALSE(set_hotspot(false));

  auto bus = open_system_bus();
  // Without a system bus there is no link, so the calls that need one are not made.
  if (!GetParam().system_bus) {
    EXPECT_EQ(bus, nullptr);
    return;
  }
  ASSERT_NE(bus, nullptr);
  EXPECT_EQ(find_wifi_device(*bus), std::nullopt);
  EXPECT_TRUE(list_saved_connections(*bus).empty());
  EXPECT_EQ(find_active_hotspot(*bus), std::nullopt);
  int pauses = 0;
  EXPECT_FALSE(wait_for_activation(*bus, "/org/freedesktop/NetworkManager/ActiveConnection/0",
                                   [&](auto) { ++pauses; }));
  EXPECT_EQ(pauses, 0);
  delete_connection(*bus, "/org/freedesktop/NetworkManager/Settings/0");
  // The raw property reader also gives nullopt when nothing answers for NetworkManager.
  EXPECT_EQ(
      nm::read_property<uint32_t>(*bus, nm::kManagerPath, nm::kManagerInterface, "Connectivity"),
      std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Buses, WithoutNetworkManager,
                         testing::Values(AbsenceCase{"not_on_the_bus", true},
                                         AbsenceCase{"no_system_bus", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WithoutNetworkManagerMidway, OperationsFallBackAfterItStops) {
  BusRig rig;
  NmMock nm(rig);
  nm.add_wifi_device();
  nm.add_connection(test::nm_wifi_settings("Home", bytes("Home")));
  auto bus = open_system_bus();
  ASSERT_EQ(list_saved_connections(*bus).size(), 1u);
  nm.stop();
  // The same link now gets failing answers, and each call gives its fallback.
  EXPECT_TRUE(list_saved_connections(*bus).empty());
  EXPECT_EQ(find_wifi_device(*bus), std::nullopt);
  EXPECT_EQ(nm_connectivity(), 0u);
}

}  // namespace
}  // namespace talvio
