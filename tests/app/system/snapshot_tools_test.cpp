// Facts the snapshot takes from tool variants found on real systems, with no system bus.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/bus_rig.h"
#include "support/fake_tools.h"
#include "support/temp_env.h"
#include "system/snapshot.h"
#include "tool_fixture.h"

namespace talvio {
namespace {

using test::FakeTools;
using test::tool_fixture;

// One row of the parameterized test. The name becomes the gtest instance suffix and is what a
// failure prints. install puts the fake tools in place, and check asserts only the snapshot fields
// that case is about.
struct ToolCase {
  const char* name;
  std::function<void(FakeTools&)> install;
  std::function<void(const SystemSnapshot&)> check;
};

// gtest uses this overload to print a failing parameter, so the report shows the case name and not
// the bytes of the two std::function members.
void PrintTo(const ToolCase& c, std::ostream* os) {
  *os << c.name;
}

class SnapshotTools : public testing::TestWithParam<ToolCase> {};

TEST_P(SnapshotTools, ReadsTheFactFromTheToolVariant) {
  // No system bus is offered, so the facts checked below can only come from the fake tools.
  test::BusRig rig(test::BusRig::Options{.system_bus = false});
  test::ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);  // no compositor
  FakeTools tools;
  // Tools are installed before only_on_path and before gather_snapshot, so they are in place when
  // the search path is narrowed and when the snapshot runs them.
  GetParam().install(tools);
  // Kept in a named local, so whatever only_on_path returns lives until gather_snapshot has
  // returned; any tool a case does not install is meant to be missing.
  const auto path = tools.only_on_path();
  // The snapshot is gathered once per case and handed to that case's check by const reference.
  GetParam().check(gather_snapshot());
}

// Each instance is named by its case name through the final lambda. Across the cases, a tool's
// stdout is read even when it exits non-zero: getenforce printing Disabled with status 1 still
// gives "Disabled".
INSTANTIATE_TEST_SUITE_P(
    Variants, SnapshotTools,
    testing::Values(
        ToolCase{"FirewalldRunning",
                 [](FakeTools& t) {
                   // firewall-cmd reports running with status 0 while ufw reports inactive, yet
                   // the firewall counts as active, so one active tool is enough.
                   t.install("firewall-cmd", tool_fixture("firewall-cmd/running.txt"), 0);
                   t.install("ufw", tool_fixture("ufw/inactive.txt"));
                 },
                 [](const SystemSnapshot& s) { EXPECT_TRUE(s.firewall_active); }},
        ToolCase{"FirewalldStoppedUfwActive",
                 [](FakeTools& t) {
                   // firewall-cmd exits 252 with its not-running text, and the active ufw still
                   // makes the firewall active, so a stopped firewalld does not settle the fact
                   // alone.
                   t.install("firewall-cmd", tool_fixture("firewall-cmd/not-running.txt"), 252);
                   t.install("ufw", tool_fixture("ufw/active.txt"));
                 },
                 [](const SystemSnapshot& s) { EXPECT_TRUE(s.firewall_active); }},
        ToolCase{"UfwOnlyActive",
                 [](FakeTools& t) { t.install("ufw", tool_fixture("ufw/active.txt")); },
                 [](const SystemSnapshot& s) { EXPECT_TRUE(s.firewall_active); }},
        ToolCase{"UfwNeedsRoot",
                 [](FakeTools& t) {
                   // ufw prints nothing on stdout and only a root-permission error on stderr with
                   // status 1, which leaves firewall_active false rather than failing the
                   // snapshot.
                   t.install("ufw", "", 1, "ERROR: You need to be root to run this script\n");
                 },
                 [](const SystemSnapshot& s) { EXPECT_FALSE(s.firewall_active); }},
        ToolCase{"SelinuxEnforcing", [](FakeTools& t) { t.install("getenforce", "Enforcing\n"); },
                 [](const SystemSnapshot& s) { EXPECT_EQ(s.selinux_mode, "Enforcing"); }},
        ToolCase{"SelinuxDisabledFailing",
                 [](FakeTools& t) { t.install("getenforce", "Disabled\n", 1); },
                 [](const SystemSnapshot& s) { EXPECT_EQ(s.selinux_mode, "Disabled"); }},
        ToolCase{"SelinuxPrintingNothing", [](FakeTools& t) { t.install("getenforce", ""); },
                 [](const SystemSnapshot& s) { EXPECT_EQ(s.selinux_mode, ""); }},
        // Facts a page shows are one line of at most 256 bytes, whatever the tool printed.
        ToolCase{"FactsAreOneLineCutToTheirLength",
                 [](FakeTools& t) {
                   // Only the first line becomes the SELinux mode; the second line is dropped.
                   t.install("getenforce", "Enforcing\nand a second line\n");
                   // The IMEI comes out as "123", without its key and colon, and the 100000-byte
                   // operator name is cut to 256 bytes, as checked below.
                   t.install("mmcli", "modem.3gpp.imei : 123\nmodem.3gpp.operator-name : " +
                                          std::string(100000, 'o') + "\n");
                   // The leading empty line and the blanks around the word are skipped, so the
                   // first line with text, trimmed, is the profile, and "balanced" after it is
                   // ignored.
                   t.install("powerprofilesctl", "\n  performance  \nbalanced\n");
                   // The address is taken as the word after src in the route line, and its 5000
                   // digits are cut to 256.
                   t.install("ip", "9.9.9.9 via 10.0.0.1 src " + std::string(5000, '1') + "\n");
                 },
                 [](const SystemSnapshot& s) {
                   EXPECT_EQ(s.selinux_mode, "Enforcing");
                   EXPECT_EQ(s.modem_imei, "123");
                   EXPECT_EQ(s.modem_operator, std::string(256, 'o'));
                   EXPECT_EQ(s.power_profile, "performance");
                   EXPECT_EQ(s.ipv4_address, std::string(256, '1'));
                 }},
        ToolCase{"RadiosAllSoftBlocked",
                 [](FakeTools& t) { t.install("rfkill", tool_fixture("rfkill/all-soft.txt")); },
                 [](const SystemSnapshot& s) { EXPECT_TRUE(s.airplane_mode); }},
        ToolCase{"RadiosHardBlockedOnly",
                 [](FakeTools& t) { t.install("rfkill", tool_fixture("rfkill/hard-only.txt")); },
                 [](const SystemSnapshot& s) { EXPECT_FALSE(s.airplane_mode); }},
        ToolCase{
            "NoModem",
            [](FakeTools& t) { t.install("mmcli", "", 1, tool_fixture("mmcli/no-modem.err")); },
            [](const SystemSnapshot& s) {
              // A failing mmcli gives no value at all, unlike getenforce printing nothing, which
              // gives an empty string.
              EXPECT_EQ(s.modem_imei, std::nullopt);
              EXPECT_EQ(s.modem_operator, std::nullopt);
            }},
        ToolCase{"NoRoute",
                 [](FakeTools& t) { t.install("ip", "", 2, tool_fixture("ip/unreachable.err")); },
                 [](const SystemSnapshot& s) { EXPECT_EQ(s.ipv4_address, std::nullopt); }},
        ToolCase{"FingerprintServiceStopped",
                 [](FakeTools& t) {
                   // systemctl exits 3 with no output, which leaves the fingerprint service
                   // inactive; fprintd-list with its none fixture leaves nothing enrolled.
                   t.install("systemctl", "", 3);
                   t.install("fprintd-list", tool_fixture("fprintd-list/none.txt"));
                 },
                 [](const SystemSnapshot& s) {
                   EXPECT_FALSE(s.fingerprint_service_active);
                   EXPECT_FALSE(s.fingerprints_enrolled);
                 }},
        ToolCase{"BluetoothOff",
                 [](FakeTools& t) {
                   // The recorded output of bluetoothctl show for a powered-off adapter leaves
                   // bluetooth_powered false.
                   t.install("bluetoothctl", tool_fixture("bluetoothctl/show-off.txt"));
                 },
                 [](const SystemSnapshot& s) { EXPECT_FALSE(s.bluetooth_powered); }},
        ToolCase{"PowerProfileEmptyOutput",
                 [](FakeTools& t) { t.install("powerprofilesctl", "", 1); },
                 [](const SystemSnapshot& s) { EXPECT_EQ(s.power_profile, ""); }},
        ToolCase{"PowerProfileInvalidUtf8",
                 [](FakeTools& t) { t.install("powerprofilesctl", "bal\xff\n"); },
                 [](const SystemSnapshot& s) { EXPECT_EQ(s.power_profile, "balanced"); }},
        ToolCase{"GsettingsFailingKeepsNotificationDefaults",
                 [](FakeTools& t) {
                   // One install answers every gsettings call with this missing-schema error and
                   // status 1, so each setting checked below keeps the value it has without
                   // gsettings.
                   t.install("gsettings", "", 1,
                             "No such schema “org.gnome.desktop.notifications”\n");
                 },
                 [](const SystemSnapshot& s) {
                   EXPECT_FALSE(s.do_not_disturb);
                   EXPECT_TRUE(s.lock_screen_notifications);
                   EXPECT_FALSE(s.location_enabled);
                   EXPECT_FALSE(s.night_light_enabled);
                   // The night-light temperature falls back to 4700, and text_scale to 1.0, which
                   // a float holds exactly, so the equality test is exact.
                   EXPECT_EQ(s.night_light_temperature, 4700u);
                   EXPECT_EQ(s.text_scale, 1.0f);
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talvio
