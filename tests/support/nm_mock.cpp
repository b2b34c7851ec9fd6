/*
 * Drives a mock NetworkManager on the system bus through BusRig. The constructor starts the mock's
 * networkmanager template, and the other methods call its org.freedesktop.DBus.Mock control
 * interface. Through it they add devices, access points and connections, patch properties, replace
 * methods, and read back properties and recorded calls. Object paths returned by the add methods
 * are what later calls take as `device` or `path`. Property changes go through the control
 * SetProperty on the main object, naming the target path.
 */
#include "support/nm_mock.h"

namespace talvio::test {

NmMock::NmMock(BusRig& rig, const std::string& parameters_json) : rig_(rig) {
  rig_.start_template("networkmanager", Bus::System, kNmBusName, parameters_json);
}

// Returns the new device's object path, which complete_scans, refuse_scans and
// set_active_access_point take as `device`.
std::string NmMock::add_wifi_device(const std::string& name, uint32_t state) {
  std::string path =
      rig_.call_get<std::string>(Bus::System, kNmBusName, kNmMainPath, "org.freedesktop.DBus.Mock",
                                 "AddWiFiDevice", name, name, static_cast<int32_t>(state));
  // The template's devices lack these two; the scan and the connected-network lookup read them.
  rig_.mock_add_property(Bus::System, kNmBusName, path, kNmWirelessInterface, "LastScan",
                         sdbus::Variant(int64_t{0}));
  rig_.mock_add_property(Bus::System, kNmBusName, path, kNmWirelessInterface, "ActiveAccessPoint",
                         sdbus::Variant(sdbus::ObjectPath("/")));
  return path;
}

void NmMock::complete_scans(const std::string& device) {
  // Replaces RequestScan so that each request finishes at once by raising LastScan by one, from 0
  // to 1 on the first scan.
  rig_.mock_add_method(Bus::System, kNmBusName, device, kNmWirelessInterface, "RequestScan",
                       "a{sv}", "",
                       "iface = 'org.freedesktop.NetworkManager.Device.Wireless'\n"
                       "self.Set(iface, 'LastScan', dbus.Int64(self.Get(iface, 'LastScan') + 1))");
}

void NmMock::refuse_scans(const std::string& device) {
  // Replaces RequestScan with one that fails every call with a NotAllowed D-Bus error.
  rig_.mock_add_method(Bus::System, kNmBusName, device, kNmWirelessInterface, "RequestScan",
                       "a{sv}", "",
                       "raise dbus.exceptions.DBusException('scan refused', "
                       "name='org.freedesktop.NetworkManager.Device.NotAllowed')");
}

void NmMock::set_active_access_point(const std::string& device, const std::string& access_point) {
  // `access_point` is an object path, such as one returned by add_access_point; "/" is the value
  // add_wifi_device starts it with.
  set_property(device, kNmWirelessInterface, "ActiveAccessPoint",
               sdbus::Variant(sdbus::ObjectPath(access_point)));
}

std::string NmMock::add_ethernet_device(const std::string& name, uint32_t state) {
  std::string path =
      rig_.call_get<std::string>(Bus::System, kNmBusName, kNmMainPath, "org.freedesktop.DBus.Mock",
                                 "AddEthernetDevice", name, name, static_cast<int32_t>(state));
  return path;
}

std::string NmMock::add_access_point(const std::string& device, const AccessPoint& ap) {
  // The template takes the SSID as text and derives all three flag words from one value; the
  // real bytes and flags are written afterwards.
  const auto path = rig_.call_get<std::string>(
      Bus::System, kNmBusName, kNmMainPath, "org.freedesktop.DBus.Mock", "AddAccessPoint", device,
      ap.name, std::string("placeholder"), std::string("00:11:22:33:44:55"), uint32_t{2},
      uint32_t{2412}, uint32_t{54000}, ap.strength, uint32_t{0});
  set_property(path, kNmAccessPointInterface, "Ssid", sdbus::Variant(ap.ssid));
  set_property(path, kNmAccessPointInterface, "Flags", sdbus::Variant(ap.flags));
  set_property(path, kNmAccessPointInterface, "WpaFlags", sdbus::Variant(ap.wpa_flags));
  set_property(path, kNmAccessPointInterface, "RsnFlags", sdbus::Variant(ap.rsn_flags));
  return path;
}

std::string NmMock::add_wifi_connection(const std::string& device, const std::string& name,
                                        const std::string& ssid) {
  std::string path =
      rig_.call_get<std::string>(Bus::System, kNmBusName, kNmMainPath, "org.freedesktop.DBus.Mock",
                                 "AddWiFiConnection", device, name, ssid, std::string());
  return path;
}

// Goes through the settings object's own AddConnection method rather than the mock control
// interface; the returned object path converts to text.
std::string NmMock::add_connection(const NmSettings& settings) {
  sdbus::ObjectPath path = rig_.call_get<sdbus::ObjectPath>(
      Bus::System, kNmBusName, kNmSettingsPath, kNmSettingsInterface, "AddConnection", settings);
  return path;
}

// Rewrites the Connections property with every path ListConnections returns, plus `path`; nothing
// here creates an object at `path`.
void NmMock::add_unreadable_connection_path(const std::string& path) {
  auto paths = saved_connection_paths();
  paths.push_back(path);
  std::vector<sdbus::ObjectPath> object_paths(paths.begin(), paths.end());
  set_property(kNmSettingsPath, kNmSettingsInterface, "Connections", sdbus::Variant(object_paths));
}

std::string NmMock::add_active_connection(const std::vector<std::string>& devices,
                                          const std::string& connection,
                                          const std::string& specific_object,
                                          const std::string& name, uint32_t state) {
  std::string path = rig_.call_get<std::string>(Bus::System, kNmBusName, kNmMainPath,
                                                "org.freedesktop.DBus.Mock", "AddActiveConnection",
                                                devices, connection, specific_object, name, state);
  return path;
}

// Every property write goes to the main object's control method; `path` names the object whose
// property changes.
void NmMock::set_property(const std::string& path, const std::string& interface,
                          const std::string& name, const sdbus::Variant& value) {
  rig_.call(Bus::System, kNmBusName, kNmMainPath, "org.freedesktop.DBus.Mock", "SetProperty", path,
            interface, name, value);
}

sdbus::Variant NmMock::get_property(const std::string& path, const std::string& interface,
                                    const std::string& name) const {
  return rig_.get_property(Bus::System, kNmBusName, path, interface, name);
}

std::vector<std::string> NmMock::saved_connection_paths() const {
  std::vector<sdbus::ObjectPath> paths = rig_.call_get<std::vector<sdbus::ObjectPath>>(
      Bus::System, kNmBusName, kNmSettingsPath, kNmSettingsInterface, "ListConnections");
  return {paths.begin(), paths.end()};
}

// Read from the manager's ActiveConnections property rather than through a method call.
std::vector<std::string> NmMock::active_connection_paths() const {
  const auto paths = get_property(kNmManagerPath, kNmManagerInterface, "ActiveConnections")
                         .get<std::vector<sdbus::ObjectPath>>();
  return {paths.begin(), paths.end()};
}

// One entry per call the mock recorded for `method` on `path`, each entry being that call's
// argument list; clear_calls drops them for `path`.
std::vector<std::vector<sdbus::Variant>> NmMock::calls(const std::string& path,
                                                       const std::string& method) const {
  return rig_.mock_method_calls(Bus::System, kNmBusName, path, method);
}

void NmMock::clear_calls(const std::string& path) {
  rig_.mock_clear_calls(Bus::System, kNmBusName, path);
}

namespace {

// The stand-in's own interface for the two calls below, which are never delayed.
constexpr const char* kSlowInterface = "org.talvio.test.Slow";

}  // namespace

void NmMock::delay_answers(std::chrono::milliseconds delay) {
  // Every method call of the stand-in's process goes through dbus-python's method lookup; the
  // lookup is wrapped once, with a pause before each call that is not a control call.
  rig_.mock_add_method(
      Bus::System, kNmBusName, kNmMainPath, kSlowInterface, "SetDelay", "d", "",
      "import dbus.service, time\n"
      "slow = dbus.service.__dict__.get('_talvio_slow')\n"
      "if slow is None:\n"
      "    slow = {'delay': 0.0, 'calls': 0, 'lookup': dbus.service._method_lookup}\n"
      "    dbus.service._talvio_slow = slow\n"
      "    def delayed(obj, name, iface, slow=slow):\n"
      "        if iface not in ('org.freedesktop.DBus.Mock', 'org.talvio.test.Slow'):\n"
      "            slow['calls'] += 1\n"
      "            time.sleep(slow['delay'])\n"
      "        return slow['lookup'](obj, name, iface)\n"
      "    dbus.service._method_lookup = delayed\n"
      "slow['delay'] = args[0]\n");
  // Counts the calls that passed through the wrapper and were not control calls. It returns 0 if
  // SetDelay never ran, since the module attribute is then absent.
  rig_.mock_add_method(Bus::System, kNmBusName, kNmMainPath, kSlowInterface, "Calls", "", "u",
                       "import dbus.service\n"
                       "slow = dbus.service.__dict__.get('_talvio_slow')\n"
                       "ret = dbus.UInt32(slow['calls'] if slow else 0)\n");
  // Seconds as a double, the unit time.sleep takes: 250 ms becomes 0.25. A zero delay leaves the
  // wrapper in place with no pause, still counting calls.
  rig_.call(Bus::System, kNmBusName, kNmMainPath, kSlowInterface, "SetDelay",
            std::chrono::duration<double>(delay).count());
}

std::uint32_t NmMock::delayed_calls() const {
  return rig_.call_get<std::uint32_t>(Bus::System, kNmBusName, kNmMainPath, kSlowInterface,
                                      "Calls");
}

void NmMock::stop() {
  rig_.stop_mock(kNmBusName);
}

// Builds minimal wireless settings: the connection's id and type, and the wireless section's SSID
// bytes and mode. The result is meant to be passed to add_connection.
NmSettings nm_wifi_settings(const std::string& id, const std::vector<uint8_t>& ssid,
                            const std::string& mode) {
  NmSettings settings;
  settings["connection"]["id"] = sdbus::Variant(id);
  settings["connection"]["type"] = sdbus::Variant(std::string("802-11-wireless"));
  settings["802-11-wireless"]["ssid"] = sdbus::Variant(ssid);
  settings["802-11-wireless"]["mode"] = sdbus::Variant(mode);
  return settings;
}

}  // namespace talvio::test
