#include "system/snapshot.h"

#include <sdbus-c++/sdbus-c++.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "system/audio.h"
#include "system/command.h"
#include "system/compositor_socket.h"
#include "system/desktop.h"
#include "system/device_facts.h"
#include "system/network.h"
#include "system/snapshot_facts.h"
#include "system/tool_text.h"

namespace talvio {
namespace {

namespace tt = tool_text;

constexpr const char* kUpowerService = "org.freedesktop.UPower";
constexpr const char* kDisplayDevicePath = "/org/freedesktop/UPower/devices/DisplayDevice";
constexpr const char* kUpowerDeviceInterface = "org.freedesktop.UPower.Device";

// Only the local source address of the route is read; any public host serves.
constexpr const char* kRouteProbeAddress = "9.9.9.9";

constexpr const char* kColorSchema = "org.gnome.settings-daemon.plugins.color";
constexpr const char* kPowerSchema = "org.gnome.settings-daemon.plugins.power";
constexpr const char* kNotificationSchema = "org.gnome.desktop.notifications";
constexpr const char* kLocationSchema = "org.gnome.system.location";

template <typename T>
std::optional<T> read_upower(BusLink& bus, const char* name) {
  try {
    if (bus.silent(kUpowerService)) return std::nullopt;
    auto proxy = sdbus::createProxy(bus.connection(), kUpowerService, kDisplayDevicePath);
    auto message = proxy->createMethodCall("org.freedesktop.DBus.Properties", "Get");
    message << std::string(kUpowerDeviceInterface) << std::string(name);
    auto reply = bus.call(*proxy, message);
    if (!reply) return std::nullopt;
    sdbus::Variant value;
    *reply >> value;
    if (!value.containsValueOfType<T>()) return std::nullopt;
    return value.get<T>();
  } catch (...) {
    return std::nullopt;
  }
}

// The battery's system-bus connection, opened by the first sweep that needs it and kept for
// the life of the process; a first opening that fails is not tried again. It belongs to the
// system bus it was opened for: should the bus address change (only a test rig does that), the
// next sweep opens one to the new bus. Deliberately never closed: detached sweeps may still
// use it while the process exits.
sdbus::IConnection* battery_connection() {
  static std::mutex mutex;
  static std::optional<std::string> address;
  static sdbus::IConnection* connection = nullptr;
  // Connections to a former bus stay open too (a sweep may still hold one), and listed, so
  // that they are never taken for lost memory.
  static auto* former = new std::vector<sdbus::IConnection*>;
  const auto current = env_text("DBUS_SYSTEM_BUS_ADDRESS").value_or("");
  std::lock_guard lock(mutex);
  if (!address || *address != current) {
    address = current;
    if (connection) former->push_back(connection);
    connection = connect_system_bus().release();
  }
  return connection;
}

// The one-line fact a tool printed when it ran and printed valid UTF-8 (whatever its exit
// status); nothing otherwise.
std::optional<std::string> output_fact(std::string_view program,
                                       const std::vector<std::string>& args) {
  const CommandOutcome run = run_command(program, args);
  if (!run.started || !run.waited || !valid_utf8(run.out)) return std::nullopt;
  return tt::fact_line(run.out);
}

bool wireless_enabled(BusLink& bus) {
  return nm::read_property<bool>(bus, nm::kManagerPath, nm::kManagerInterface, "WirelessEnabled")
      .value_or(false);
}

std::optional<std::string> connected_ssid(BusLink& bus) {
  const auto device = find_wifi_device(bus);
  if (!device) return std::nullopt;
  const auto ap = nm::read_property<sdbus::ObjectPath>(bus, *device, nm::kWirelessInterface,
                                                       "ActiveAccessPoint");
  if (!ap || *ap == "/") return std::nullopt;
  const auto ssid =
      nm::read_property<std::vector<std::uint8_t>>(bus, *ap, nm::kAccessPointInterface, "Ssid");
  if (!ssid) return std::nullopt;
  return ssid_text_from_bytes(*ssid);
}

bool firewall_active() {
  const CommandOutcome firewalld = run_command("firewall-cmd", {"--state"});
  if (firewalld.started && firewalld.waited && firewalld.exit_code == 0) return true;
  return ufw_active_from(run_capture("ufw", {"status"}));
}

bool fingerprint_service_active() {
  const CommandOutcome run =
      run_command("systemctl", {"is-active", "--quiet", "fprintd"}, Stdio::Inherit);
  return run.started && run.waited && run.exit_code == 0;
}

std::vector<std::string> vpn_connections(BusLink& bus) {
  std::vector<std::string> names;
  for (const SavedConnection& saved : list_saved_connections(bus)) {
    const auto type = settings_string(saved.settings, "connection", "type");
    if (type != "vpn" && type != "wireguard") continue;
    if (auto id = settings_string(saved.settings, "connection", "id")) names.push_back(*id);
  }
  return names;
}

}  // namespace

std::optional<BatteryStatus> read_battery(BusLink& bus) {
  const auto percentage = read_upower<double>(bus, "Percentage");
  if (!percentage) return std::nullopt;
  const auto state = read_upower<std::uint32_t>(bus, "State").value_or(0);
  const auto present = read_upower<bool>(bus, "IsPresent").value_or(false);
  const auto to_empty = read_upower<std::int64_t>(bus, "TimeToEmpty").value_or(0);
  const auto to_full = read_upower<std::int64_t>(bus, "TimeToFull").value_or(0);
  BatteryStatus battery;
  battery.percent = battery_percent_from(*percentage);
  battery.charging = battery_charging_from(state);
  battery.present = present;
  battery.time_estimate_s = battery_time_estimate(to_empty, to_full);
  return battery;
}

SystemSnapshot gather_snapshot(std::chrono::milliseconds question_limit) {
  SystemSnapshot s;

  std::tie(s.volume, s.muted) = sink_volume();

  const std::string modem = run_capture("mmcli", {"-m", "0", "--output-keyvalue"});
  s.modem_imei = modem_field(modem, "modem.3gpp.imei");
  s.modem_operator = modem_field(modem, "modem.3gpp.operator-name");

  s.output_scale = read_output_scale().second;
  // NetworkManager's facts come over one link, on which all its questions share one limit:
  // once that is used up, the rest of the sweep asks it nothing more, and a fact not read
  // whole by then is marked unread.
  const auto nm_bus = open_system_bus(question_limit, LimitFor::EachService);
  const auto nm_out_of_time = [&] { return nm_bus->silent(nm::kService); };
  if (nm_bus) {
    s.wifi_enabled = wireless_enabled(*nm_bus);
    s.unread.wifi_enabled = nm_out_of_time();
    s.connected_ssid = connected_ssid(*nm_bus);
    s.unread.connected_ssid = nm_out_of_time();
    s.connectivity = nm_connectivity(*nm_bus);
    s.unread.connectivity = nm_out_of_time();
  }
  s.bluetooth_powered = bluetooth_powered_from(run_capture("bluetoothctl", {"show"}));

  if (sdbus::IConnection* connection = battery_connection()) {
    BusLink upower(*connection, question_limit, LimitFor::EachService);
    s.battery = read_battery(upower);
    s.unread.battery = upower.silent(kUpowerService);
  }

  s.power_profile = output_fact("powerprofilesctl", {"get"}).value_or("balanced");

  s.night_light_enabled = read_gsettings_bool(kColorSchema, "night-light-enabled").value_or(false);
  s.night_light_temperature =
      read_gsettings_u32(kColorSchema, "night-light-temperature").value_or(4700);
  s.text_scale = text_scale_from(
      run_capture("gsettings", {"get", "org.gnome.desktop.interface", "text-scaling-factor"}));
  s.screen_sleep_s = read_gsettings_u32(kPowerSchema, "sleep-inactive-ac-timeout").value_or(0);

  s.ipv4_address =
      route_source_address(run_capture("ip", {"-4", "route", "get", kRouteProbeAddress}));

  s.do_not_disturb = read_gsettings_bool(kNotificationSchema, "show-banners") == false;
  s.lock_screen_notifications =
      read_gsettings_bool(kNotificationSchema, "show-in-lock-screen") != false;
  s.location_enabled = read_gsettings_bool(kLocationSchema, "enabled") == true;

  s.airplane_mode = airplane_mode_from_rfkill(run_capture("rfkill", {"list", "all"}));
  if (nm_bus) {
    s.hotspot_active = find_active_hotspot(*nm_bus).has_value();
    s.unread.hotspot_active = nm_out_of_time();
  }
  s.firewall_active = firewall_active();
  s.selinux_mode = output_fact("getenforce", {});
  s.fingerprint_service_active = fingerprint_service_active();
  s.fingerprints_enrolled =
      fingerprints_enrolled_from(run_capture("fprintd-list", {current_user()}));
  if (nm_bus) {
    s.vpn_connections = vpn_connections(*nm_bus);
    s.unread.vpn_connections = nm_out_of_time();
  }
  return s;
}

SystemSnapshot gather_snapshot() {
  return gather_snapshot(bus_limit::kRead);
}

void snapshot_system(fenra::Sender<SystemSnapshot> sender) {
  // A failed send means the application is shutting down; the record is dropped quietly.
  (void)sender.send(gather_snapshot());
}

}  // namespace talvio
