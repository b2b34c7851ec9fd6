/*
 * Drives python3-dbusmock's upower template on the rig's system bus. The constructor starts the
 * template, and the setup methods call its Mock interface on the main UPower object.
 */
#include "support/upower_mock.h"

namespace talvio::test {

UpowerMock::UpowerMock(BusRig& rig, const std::string& parameters_json) : rig_(rig) {
  rig_.start_template("upower", Bus::System, kUpBusName, parameters_json);
}

void UpowerMock::setup_display_device(const Display& d) {
  // Arguments are passed positionally in the order the template's SetupDisplayDevice expects, so
  // reordering Display's fields here changes what the mock reports.
  rig_.call(Bus::System, kUpBusName, kUpMainPath, "org.freedesktop.DBus.Mock", "SetupDisplayDevice",
            d.type, d.state, d.percentage, d.energy, d.energy_full, d.energy_rate, d.time_to_empty,
            d.time_to_full, d.is_present, d.icon_name, d.warning_level);
}

void UpowerMock::set_device_properties(const std::string& path,
                                       const std::map<std::string, sdbus::Variant>& properties) {
  rig_.call(Bus::System, kUpBusName, kUpMainPath, "org.freedesktop.DBus.Mock",
            "SetDeviceProperties", sdbus::ObjectPath(path), properties);
}

std::string UpowerMock::add_discharging_battery(const std::string& name, const std::string& model,
                                                double percentage, int64_t seconds_to_empty) {
  // The template creates the device object itself and answers with its path, which later
  // set_device_properties calls can target.
  std::string path = rig_.call_get<std::string>(
      Bus::System, kUpBusName, kUpMainPath, "org.freedesktop.DBus.Mock", "AddDischargingBattery",
      name, model, percentage, seconds_to_empty);
  return path;
}

void UpowerMock::stop() {
  // Stops the mock by its bus name, so the name disappears from the system bus.
  rig_.stop_mock(kUpBusName);
}

}  // namespace talvio::test
