// A NetworkManager stand-in on a rig's system bus: python3-dbusmock's networkmanager template plus
// the few members that the template lacks (LastScan and ActiveAccessPoint of Wi-Fi devices).
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/bus_rig.h"

namespace talvio::test {

inline constexpr const char* kNmBusName = "org.freedesktop.NetworkManager";
inline constexpr const char* kNmMainPath = "/org/freedesktop";
inline constexpr const char* kNmManagerPath = "/org/freedesktop/NetworkManager";
inline constexpr const char* kNmManagerInterface = "org.freedesktop.NetworkManager";
inline constexpr const char* kNmSettingsPath = "/org/freedesktop/NetworkManager/Settings";
inline constexpr const char* kNmSettingsInterface = "org.freedesktop.NetworkManager.Settings";
inline constexpr const char* kNmDeviceInterface = "org.freedesktop.NetworkManager.Device";
inline constexpr const char* kNmWirelessInterface =
    "org.freedesktop.NetworkManager.Device.Wireless";
inline constexpr const char* kNmAccessPointInterface = "org.freedesktop.NetworkManager.AccessPoint";
inline constexpr const char* kNmActiveInterface =
    "org.freedesktop.NetworkManager.Connection.Active";
inline constexpr const char* kNmConnectionInterface =
    "org.freedesktop.NetworkManager.Settings.Connection";

// Active-connection states as NetworkManager publishes them.
inline constexpr uint32_t kNmActivating = 1;
inline constexpr uint32_t kNmActivated = 2;
inline constexpr uint32_t kNmDeactivated = 4;

using NmSettings = std::map<std::string, std::map<std::string, sdbus::Variant>>;

class NmMock {
 public:
  // Starts the template on the rig's system bus; `parameters_json` sets manager properties, for
  // example R"({"Connectivity": 2, "WirelessEnabled": false})".
  explicit NmMock(BusRig& rig, const std::string& parameters_json = {});

  BusRig& rig() const { return rig_; }

  // A Wi-Fi device (DeviceType 2) with LastScan 0 and ActiveAccessPoint "/"; returns its path.
  std::string add_wifi_device(const std::string& name = "wlan0", uint32_t state = 100);
  // RequestScan of the template does nothing; these make it finish a scan at once (LastScan goes
  // up by one) or refuse it with a D-Bus error.
  void complete_scans(const std::string& device);
  void refuse_scans(const std::string& device);
  // The device's current access point ("/" for none).
  void set_active_access_point(const std::string& device, const std::string& access_point);
  // A wired device (DeviceType 1); returns its path.
  std::string add_ethernet_device(const std::string& name = "eth0", uint32_t state = 100);

  struct AccessPoint {
    std::string name;           // last element of the object path
    std::vector<uint8_t> ssid;  // raw bytes, need not be UTF-8
    uint8_t strength = 50;
    uint32_t flags = 0;  // 0x1: privacy
    uint32_t wpa_flags = 0;
    uint32_t rsn_flags = 0;
  };
  // Adds an access point to a Wi-Fi device with exactly the given flags; returns its path.
  std::string add_access_point(const std::string& device, const AccessPoint& ap);
  static std::vector<uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

  // The template's own saved Wi-Fi connection for an access point's SSID (needs the AP first).
  std::string add_wifi_connection(const std::string& device, const std::string& name,
                                  const std::string& ssid);
  // A saved connection with exactly these settings (Settings.AddConnection); returns its path.
  std::string add_connection(const NmSettings& settings);
  // Lists `path` among the saved connections without an object behind it, so its GetSettings fails.
  void add_unreadable_connection_path(const std::string& path);
  // An active connection for a saved connection, in the given state; returns its path.
  std::string add_active_connection(const std::vector<std::string>& devices,
                                    const std::string& connection,
                                    const std::string& specific_object, const std::string& name,
                                    uint32_t state);

  // Sets a property (emitting PropertiesChanged) on any mock object.
  void set_property(const std::string& path, const std::string& interface, const std::string& name,
                    const sdbus::Variant& value);
  sdbus::Variant get_property(const std::string& path, const std::string& interface,
                              const std::string& name) const;
  std::vector<std::string> saved_connection_paths() const;
  std::vector<std::string> active_connection_paths() const;

  // Arguments of each logged call of `method` on the object at `path`.
  std::vector<std::vector<sdbus::Variant>> calls(const std::string& path,
                                                 const std::string& method) const;
  void clear_calls(const std::string& path);

  // From now on every call to NetworkManager's objects waits `delay` before it is answered, as
  // a slow NetworkManager's does, one after the other; the mock's own control calls do not.
  void delay_answers(std::chrono::milliseconds delay);
  // The calls to NetworkManager's objects that arrived since the first delay_answers.
  std::uint32_t delayed_calls() const;

  // Stops the stand-in: NetworkManager is then absent from the bus.
  void stop();

 private:
  BusRig& rig_;
};

// Text settings and a byte-array SSID for a saved Wi-Fi connection.
NmSettings nm_wifi_settings(const std::string& id, const std::vector<uint8_t>& ssid,
                            const std::string& mode = "infrastructure");

}  // namespace talvio::test
