// The power profile through powerprofilesctl and the battery policy of the power manager, a mock
// object on a private system bus.
#include "system/power.h"

#include <gtest/gtest.h>

#include "support/bus_rig.h"
#include "support/fake_tools.h"
#include "support/temp_env.h"

namespace talvio {
namespace {

using test::Bus;
using test::BusRig;
using Policy = std::map<std::string, sdbus::Variant>;

// The mock is not started in the constructor, which lets the absent-service and no-bus tests run
// with nothing exported on the system bus.
class PowerManagerPolicy : public ::testing::Test {
 protected:
  // Exports the power manager object on the system bus, with GetPolicy running `get_policy_code`
  // and a SetPolicy that accepts a dictionary and answers nothing.
  void start_manager(const std::string& get_policy_code) {
    rig.start_mock(kPowerManagerService, kPowerManagerPath, kPowerManagerInterface, Bus::System);
    add_method("GetPolicy", "", "a{sv}", get_policy_code);
    add_method("SetPolicy", "a{sv}", "", "");
  }
  void add_method(const std::string& name, const std::string& in, const std::string& out,
                  const std::string& code) {
    rig.mock_add_method(Bus::System, kPowerManagerService, kPowerManagerPath,
                        kPowerManagerInterface, name, in, out, code);
  }
  // Returns the first argument of each recorded SetPolicy call, in call order, decoded as a
  // string-to-variant map; `at` throws if a call carried no argument.
  std::vector<Policy> set_policy_calls() {
    std::vector<Policy> out;
    for (auto& args :
         rig.mock_method_calls(Bus::System, kPowerManagerService, kPowerManagerPath, "SetPolicy"))
      out.push_back(args.at(0).get<Policy>());
    return out;
  }

  test::TempHome home;  // before the rig: the rig's bus addresses win
  BusRig rig;
};

// read_power_policy gives (warn, suspend); a level counts only when its variant holds a 32-bit
// unsigned integer. For example, Int32(15) with UInt32(3) reads as (0, 3), a Byte reads as 0, and
// missing or extra keys are ignored.
TEST_F(PowerManagerPolicy, ReadsOnlyUnsignedLevels) {
  struct Case {
    const char* reply;
    std::pair<std::uint32_t, std::uint32_t> expected;
  };
  const Case cases[] = {
      {"{'battery_warn_percent': dbus.UInt32(20), 'battery_suspend_percent': dbus.UInt32(5),"
       " 'other': 'x'}",
       {20, 5}},
      {"{'battery_warn_percent': dbus.Int32(15), 'battery_suspend_percent': dbus.UInt32(3)}",
       {0, 3}},
      {"{'battery_suspend_percent': dbus.UInt32(8)}", {0, 8}},
      {"{'battery_warn_percent': dbus.Byte(10)}", {0, 0}},
      {"{}", {0, 0}},
  };
  // The mock starts with an empty policy, and each case then redefines GetPolicy.
  start_manager("ret = {}");
  for (const Case& c : cases) {
    add_method("GetPolicy", "", "a{sv}", std::string("ret = ") + c.reply);
    EXPECT_EQ(read_power_policy(), c.expected) << c.reply;
  }
}

// Both a D-Bus error and a reply that is a bare "u" instead of a dictionary must read as (0, 0)
// rather than throwing.
TEST_F(PowerManagerPolicy, FailingOrMistypedGetPolicyReadsZero) {
  start_manager("raise dbus.exceptions.DBusException('no', name='net.brevan.Error')");
  EXPECT_EQ(read_power_policy(), std::make_pair(0u, 0u));
  add_method("GetPolicy", "", "u", "ret = 20");
  EXPECT_EQ(read_power_policy(), std::make_pair(0u, 0u));
}

// start_manager is never called, so the call finds no service: reading yields zeros and writing
// yields false.
TEST_F(PowerManagerPolicy, AbsentServiceReadsZeroAndWritesNothing) {
  EXPECT_EQ(read_power_policy(), std::make_pair(0u, 0u));
  EXPECT_FALSE(set_power_policy("battery_warn_percent", 15));
}

TEST_F(PowerManagerPolicy, NoSystemBusReadsZero) {
  // Points the system bus at a socket path inside the rig's folder where nothing listens.
  test::ScopedEnv no_bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (rig.dir() / "none").string());
  EXPECT_EQ(power_manager_proxy(), nullptr);
  EXPECT_EQ(read_power_policy(), std::make_pair(0u, 0u));
}

// Each call sends a dictionary with one key only, and the value's D-Bus type is "u" rather than a
// signed integer.
TEST_F(PowerManagerPolicy, SetPolicySendsExactlyOneUnsignedEntry) {
  start_manager("ret = {}");
  EXPECT_TRUE(set_power_policy("battery_warn_percent", 15));
  EXPECT_TRUE(set_power_policy("battery_suspend_percent", 3));
  const auto calls = set_policy_calls();
  ASSERT_EQ(calls.size(), 2u);
  ASSERT_EQ(calls[0].size(), 1u);
  EXPECT_EQ(calls[0].at("battery_warn_percent").peekValueType(), "u");
  EXPECT_EQ(calls[0].at("battery_warn_percent").get<std::uint32_t>(), 15u);
  ASSERT_EQ(calls[1].size(), 1u);
  EXPECT_EQ(calls[1].at("battery_suspend_percent").get<std::uint32_t>(), 3u);
}

// The fake exits with status 1, so both calls report false; the profile name reaches the tool as a
// single argv entry, semicolon included.
TEST(PowerProfile, SetRunsPowerprofilesctlWithTheNameAndTellsWhetherItWasTaken) {
  test::FakeTools tools;
  tools.install("powerprofilesctl", "", 1, "Failed\n");
  {
    // The fake folder is alone on PATH only while this block runs.
    const auto path = tools.only_on_path();
    EXPECT_FALSE(set_power_profile("power-saver"));
    EXPECT_FALSE(set_power_profile("performance; reboot"));  // one argument, never a shell
  }
  // The fake records each run's arguments in order, which proves that both calls reached the tool.
  EXPECT_EQ(tools.calls("powerprofilesctl"),
            (std::vector<std::vector<std::string>>{{"set", "power-saver"},
                                                   {"set", "performance; reboot"}}));
  // The same tool, now exiting with 0, so the profile counts as taken.
  tools.install("powerprofilesctl", "", 0);
  {
    const auto path = tools.only_on_path();
    EXPECT_TRUE(set_power_profile("balanced"));
  }
  // An empty fake folder: the tool is missing entirely, which must read as false.
  test::FakeTools none;
  const auto path = none.only_on_path();
  EXPECT_FALSE(set_power_profile("balanced"));  // no tool at all
}

}  // namespace
}  // namespace talvio
