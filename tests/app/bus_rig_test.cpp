// The shared bus rig itself: private buses, environment, mocks with the members our clients read.
#include "support/bus_rig.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/fake_tools.h"
#include "support/nm_mock.h"
#include "support/process.h"
#include "support/upower_mock.h"

namespace talvio::test {
namespace {

// The absent variable is stored as "<unset>", so the set and unset cases both compare as plain
// strings after the rig is gone.
TEST(BusRig, ExportsPrivateAddressesAndRestoresThem) {
  const char* before = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  const std::string before_text = before ? before : "<unset>";
  {
    BusRig rig;
    EXPECT_EQ(std::getenv("DBUS_SYSTEM_BUS_ADDRESS"), rig.address(Bus::System));
    EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), rig.address(Bus::Session));
    // The system bus address lies inside the rig's folder.
    EXPECT_NE(rig.address(Bus::System).find(rig.dir().string()), std::string::npos);
    // The library's own system-bus connection lands on the private bus.
    auto system = sdbus::createSystemBusConnection();
    // A connection opened with the library's default system-bus call appears on the rig's bus, so
    // the library follows the exported address.
    EXPECT_TRUE(rig.name_has_owner(Bus::System, system->getUniqueName()));
  }
  const char* after = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  EXPECT_EQ(after ? after : "<unset>", before_text);
}

// With the system bus turned off, opening a system-bus connection throws sdbus::Error.
TEST(BusRig, WithoutSystemBusNothingIsReachable) {
  BusRig rig(BusRig::Options{.system_bus = false});
  EXPECT_FALSE(rig.has_system_bus());
  EXPECT_THROW((void)sdbus::createSystemBusConnection(), sdbus::Error);
}

// A test that leaves only its fake tools on PATH still gets both buses.
TEST(BusRig, BothBusesStartWithOnlyFakeToolsOnPath) {
  // Only the fake tools stay on PATH while the variable lives, yet the rig must still start both
  // bus daemons.
  FakeTools tools;
  const auto path = tools.only_on_path();
  BusRig rig;
  auto system = sdbus::createSystemBusConnection();
  EXPECT_TRUE(rig.name_has_owner(Bus::System, system->getUniqueName()));
  auto session = sdbus::createSessionBusConnection();
  EXPECT_TRUE(rig.name_has_owner(Bus::Session, session->getUniqueName()));
}

// What the session bus starts on demand lives in this rig's folder: the accessibility bus it
// activates listens there, not in the user's runtime folder or home or another rig's.
TEST(BusRig, ServicesTheSessionBusStartsKeepTheirSocketsInTheRigsFolder) {
  BusRig rig;
  // Calling GetAddress makes the session bus activate the accessibility bus. The returned socket
  // path must lie under the rig's activated/runtime folder.
  const auto address = rig.call_get<std::string>(Bus::Session, "org.a11y.Bus", "/org/a11y/bus",
                                                 "org.a11y.Bus", "GetAddress");
  EXPECT_NE(address.find("unix:path=" + (rig.dir() / "activated" / "runtime").string() + "/"),
            std::string::npos)
      << address;
}

// A test process that dies without unwinding (a crash, a kill) leaves no bus behind.
TEST(BusRig, ItsBusesEndWhenTheTestProcessDies) {
  // The child builds a rig, sends its folder and both bus pids through the pipe, then kills itself
  // with SIGKILL so no destructor runs. _exit(1) is reached only if that work throws.
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    try {
      BusRig rig;
      std::string pids = rig.dir().string() + "\n";
      for (const char* name : {"session-bus.pid", "system-bus.pid"}) {
        std::ifstream in(rig.dir() / name);
        std::string pid;
        std::getline(in, pid);
        pids += pid + "\n";
      }
      (void)!::write(report[1], pids.data(), pids.size());
      ::raise(SIGKILL);
    } catch (...) {
    }
    ::_exit(1);
  }
  ::close(report[1]);
  std::string text;
  char buf[256];
  // Reads until end of file, which comes once the child's write end is closed by its death.
  for (ssize_t n; (n = ::read(report[0], buf, sizeof buf)) > 0;)
    text.append(buf, static_cast<std::size_t>(n));
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The rig's folder, then the process ids of its two buses, one a line.
  std::vector<std::string> lines;
  std::size_t begin = 0;
  // Splits on newlines. The child ends every piece with one, so none is lost.
  for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
    lines.push_back(text.substr(begin, end - begin));
  // The folder, the session bus pid, then the system bus pid.
  ASSERT_EQ(lines.size(), 3u) << text;
  // One 30 s deadline covers both daemons: the second gets whatever the first wait left over.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (const auto& line : {lines[1], lines[2]}) {
    const WatchedProcess bus(std::stoi(line));
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    EXPECT_TRUE(bus.ended_within(left)) << "bus daemon " << line << " outlived its test";
  }
  std::error_code ignored;
  // The killed child never removed its folder, so the parent removes it and ignores any error.
  std::filesystem::remove_all(lines[0], ignored);
}

// Flags are kept exactly as given, and the raw SSID bytes survive even though 0xFF is not valid
// UTF-8. The unset WpaFlags reads 0. A new device reports LastScan 0 and "/" as its active access
// point.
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
  // Stopping the mock releases its bus name.
  nm.stop();
  EXPECT_FALSE(rig.name_has_owner(Bus::System, kNmBusName));
}

TEST(BusRig, NetworkManagerStandInScansOnRequestOrRefuses) {
  BusRig rig;
  NmMock nm(rig);
  const auto wlan0 = nm.add_wifi_device("wlan0");
  const auto wlan1 = nm.add_wifi_device("wlan1");
  // wlan0 answers RequestScan by moving LastScan from 0 to 1; wlan1 answers with an error.
  nm.complete_scans(wlan0);
  nm.refuse_scans(wlan1);
  const std::map<std::string, sdbus::Variant> no_options;
  rig.call(Bus::System, kNmBusName, wlan0, kNmWirelessInterface, "RequestScan", no_options);
  EXPECT_EQ(nm.get_property(wlan0, kNmWirelessInterface, "LastScan").get<int64_t>(), 1);
  EXPECT_THROW(
      rig.call(Bus::System, kNmBusName, wlan1, kNmWirelessInterface, "RequestScan", no_options),
      sdbus::Error);
  const auto ap = nm.add_access_point(wlan0, {.name = "ap", .ssid = NmMock::bytes("Home")});
  // Once set, the device's ActiveAccessPoint property reports that access point's path.
  nm.set_active_access_point(wlan0, ap);
  EXPECT_EQ(
      nm.get_property(wlan0, kNmWirelessInterface, "ActiveAccessPoint").get<sdbus::ObjectPath>(),
      ap);
}

TEST(BusRig, UpowerStandInShowsTheDisplayDevice) {
  BusRig rig;
  UpowerMock upower(rig);
  // The display device's percentage, read over the rig's bus, comes back as set.
  upower.setup_display_device({.percentage = 42.0, .is_present = true});
  EXPECT_DOUBLE_EQ(rig.get_property(Bus::System, kUpBusName, kUpDisplayDevicePath,
                                    "org.freedesktop.UPower.Device", "Percentage")
                       .get<double>(),
                   42.0);
}

}  // namespace
}  // namespace talvio::test
