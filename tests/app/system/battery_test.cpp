// Battery facts read from UPower's display device on a private system bus.
#include <gtest/gtest.h>

#include "support/bus_rig.h"
#include "support/upower_mock.h"
#include "system/network.h"
#include "system/snapshot.h"

namespace talvio {
namespace {

using test::Bus;
using test::UpowerMock;

// Percent is rounded and capped at 100 (99.5 gives 100, 0.4 gives 0, 57.5 gives 58, 120 gives
// 100); the time is the seconds to full, negated, when that is nonzero (600 gives -600), else the
// seconds to empty, and none when both are 0.
TEST(UpowerBattery, RoundsPercentAndEstimatesTime) {
  test::BusRig rig;
  UpowerMock upower(rig);
  BusLink bus(rig.connect(Bus::System));

  struct Case {
    UpowerMock::Display display;
    BatteryStatus expected;
  };
  const Case cases[] = {
      {{.state = 1, .percentage = 99.5, .time_to_empty = 3000, .time_to_full = 600},
       {100, true, true, -600}},
      {{.state = 2, .percentage = 0.4, .time_to_empty = 3000, .time_to_full = 0},
       {0, false, true, 3000}},
      {{.state = 4, .percentage = 120.0, .time_to_empty = 0, .time_to_full = 0},
       {100, true, true, std::nullopt}},
      {{.state = 3, .percentage = 57.5, .time_to_empty = 0, .time_to_full = 0, .is_present = false},
       {58, false, false, std::nullopt}},
  };
  // The same mock display device is set up afresh for each case.
  for (const Case& c : cases) {
    upower.setup_display_device(c.display);
    EXPECT_EQ(read_battery(bus), c.expected) << c.display.percentage;
  }
}

TEST(UpowerBattery, UntouchedDisplayDeviceIsEmptyAndAbsent) {
  test::BusRig rig;
  UpowerMock upower(rig);
  BusLink bus(rig.connect(Bus::System));
  EXPECT_EQ(read_battery(bus), (BatteryStatus{0, false, false, std::nullopt}));
}

// With no UPower on the bus the result is empty, unlike a present service with an untouched
// device, which gives a zeroed status.
TEST(UpowerBattery, NoUpowerGivesNoBattery) {
  test::BusRig rig;
  BusLink bus(rig.connect(Bus::System));
  EXPECT_EQ(read_battery(bus), std::nullopt);
}

TEST(UpowerBattery, UnreadableFieldsFallBack) {
  test::BusRig rig;
  UpowerMock upower(rig);
  upower.setup_display_device({.state = 1, .percentage = 30.0, .time_to_full = 1200});
  // A State of the wrong type reads as 0 (not charging); the rest still counts.
  upower.set_device_properties(test::kUpDisplayDevicePath,
                               {{"State", sdbus::Variant(std::string("charging"))}});
  BusLink bus(rig.connect(Bus::System));
  // The time is still -1200, taken from the 1200 seconds to full, so it does not depend on State.
  EXPECT_EQ(read_battery(bus), (BatteryStatus{30, false, true, -1200}));
}

}  // namespace
}  // namespace talvio
