// The shared bus rig itself: private buses, environment, mocks with the members our clients read.
#include "support/bus_rig.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/nm_mock.h"
#include "support/upower_mock.h"

namespace talvio::test {
namespace {

TEST(BusRig, ExportsPrivateAddressesAndRestoresThem) {
  const char* before = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  const std::string before_text = before ? before : "<unset>";
  {
    BusRig rig;
    EXPECT_EQ(std::getenv("DBUS_SYSTEM_BUS_ADDRESS"), rig.address(Bus::System));
    EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), rig.address(Bus::Session));
    EXPECT_NE(rig.address(Bus::System).find(rig.dir().string()), std::string::npos);
    // The library's own system-bus connection lands on the private bus.
    auto system = sdbus::createSystemBusConnection();
    EXPECT_TRUE(rig.name_has_owner(Bus::System, system->getUniqueName()));
  }
  const char* after = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  EXPECT_EQ(after ? after : "<unset>", before_text);
}

TEST(BusRig, WithoutSystemBusNothingIsReachable) {
  BusRig rig(BusRig::Options{.system_bus = false});
  EXPECT_FALSE(rig.has_system_bus());
  EXPECT_THROW((void)sdbus::createSystemBusConnection(), sdbus::Error);
}

TEST(BusRig, NetworkManagerStandInCarriesExactAccessPointFlags) {
  BusRig rig;
  NmMock nm(rig);
  const auto device = nm.add_wifi_device();
  const auto ap = nm.add_access_point(
      device,
      {.name = "ap1", .ssid = {0xFF, 0x41}, .strength = 70, .flags = 1, .rsn_flags = 0x800});
  EXPECT_EQ(nm.get_property(ap, kNmAccessPointInterface, "Ssid").get<std::vector<uint8_t>>(),
            (std::vector<uint8_t>{0xFF, 0x41}));
  EXPECT_EQ(nm.get_property(ap, kNmAccessPointInterface, "Flags").get<uint32_t>(), 1u);
  EXPECT_EQ(nm.get_property(ap, kNmAccessPointInterface, "WpaFlags").get<uint32_t>(), 0u);
  EXPECT_EQ(nm.get_property(ap, kNmAccessPointInterface, "RsnFlags").get<uint32_t>(), 0x800u);
  EXPECT_EQ(nm.get_property(device, kNmWirelessInterface, "LastScan").get<int64_t>(), 0);
  EXPECT_EQ(
      nm.get_property(device, kNmWirelessInterface, "ActiveAccessPoint").get<sdbus::ObjectPath>(),
      "/");
  nm.stop();
  EXPECT_FALSE(rig.name_has_owner(Bus::System, kNmBusName));
}

TEST(BusRig, NetworkManagerStandInScansOnRequestOrRefuses) {
  BusRig rig;
  NmMock nm(rig);
  const auto wlan0 = nm.add_wifi_device("wlan0");
  const auto wlan1 = nm.add_wifi_device("wlan1");
  nm.complete_scans(wlan0);
  nm.refuse_scans(wlan1);
  const std::map<std::string, sdbus::Variant> no_options;
  rig.call(Bus::System, kNmBusName, wlan0, kNmWirelessInterface, "RequestScan", no_options);
  EXPECT_EQ(nm.get_property(wlan0, kNmWirelessInterface, "LastScan").get<int64_t>(), 1);
  EXPECT_THROW(
      rig.call(Bus::System, kNmBusName, wlan1, kNmWirelessInterface, "RequestScan", no_options),
      sdbus::Error);
  const auto ap = nm.add_access_point(wlan0, {.name = "ap", .ssid = NmMock::bytes("Home")});
  nm.set_active_access_point(wlan0, ap);
  EXPECT_EQ(
      nm.get_property(wlan0, kNmWirelessInterface, "ActiveAccessPoint").get<sdbus::ObjectPath>(),
      ap);
}

TEST(BusRig, UpowerStandInShowsTheDisplayDevice) {
  BusRig rig;
  UpowerMock upower(rig);
  upower.setup_display_device({.percentage = 42.0, .is_present = true});
  EXPECT_DOUBLE_EQ(rig.get_property(Bus::System, kUpBusName, kUpDisplayDevicePath,
                                    "org.freedesktop.UPower.Device", "Percentage")
                       .get<double>(),
                   42.0);
}

}  // namespace
}  // namespace talvio::test
