// A UPower stand-in on a rig's system bus (python3-dbusmock's upower template).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "support/bus_rig.h"

namespace talvio::test {

inline constexpr const char* kUpBusName = "org.freedesktop.UPower";
inline constexpr const char* kUpMainPath = "/org/freedesktop/UPower";
inline constexpr const char* kUpDisplayDevicePath = "/org/freedesktop/UPower/devices/DisplayDevice";

class UpowerMock {
 public:
  explicit UpowerMock(BusRig& rig, const std::string& parameters_json = {});

  // The display device as the snapshot reads it. `type` 2 is a battery; `state` 1 charging,
  // 2 discharging, 4 fully charged.
  struct Display {
    uint32_t type = 2;
    uint32_t state = 2;
    double percentage = 50.0;
    double energy = 25.0;
    double energy_full = 50.0;
    double energy_rate = 5.0;
    int64_t time_to_empty = 3600;
    int64_t time_to_full = 0;
    bool is_present = true;
    std::string icon_name = "battery-good-symbolic";
    uint32_t warning_level = 1;
  };
  void setup_display_device(const Display& display);
  void set_device_properties(const std::string& path,
                             const std::map<std::string, sdbus::Variant>& properties);
  // Returns the new battery's object path.
  std::string add_discharging_battery(const std::string& name, const std::string& model,
                                      double percentage, int64_t seconds_to_empty);

  void stop();

 private:
  BusRig& rig_;
};

}  // namespace talvio::test
