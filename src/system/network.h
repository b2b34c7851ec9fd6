// Blocking client of NetworkManager on the system bus.
//
// No operation throws, logs or keeps state: every failure (no system bus, NetworkManager absent
// or silent past the call limit, an error reply, a reply of an unexpected type) turns into the
// operation's neutral result, and the next listing shows what NetworkManager really holds.
// Operations that take a link use the caller's (and its limit); the others open their own and
// drop it on return.
#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/bus_link.h"

namespace talvio {

// NetworkManager's names, for the client and the Wi-Fi jobs built on it.
namespace nm {
inline constexpr const char* kService = "org.freedesktop.NetworkManager";
inline constexpr const char* kManagerPath = "/org/freedesktop/NetworkManager";
inline constexpr const char* kManagerInterface = "org.freedesktop.NetworkManager";
inline constexpr const char* kSettingsPath = "/org/freedesktop/NetworkManager/Settings";
inline constexpr const char* kSettingsInterface = "org.freedesktop.NetworkManager.Settings";
inline constexpr const char* kDeviceInterface = "org.freedesktop.NetworkManager.Device";
inline constexpr const char* kWirelessInterface = "org.freedesktop.NetworkManager.Device.Wireless";
inline constexpr const char* kAccessPointInterface = "org.freedesktop.NetworkManager.AccessPoint";
inline constexpr const char* kConnectionInterface =
    "org.freedesktop.NetworkManager.Settings.Connection";
inline constexpr const char* kActiveInterface = "org.freedesktop.NetworkManager.Connection.Active";
// NetworkManager's "no object", used as the specific object of an activation.
inline constexpr const char* kNoObject = "/";

inline constexpr uint32_t kDeviceTypeWifi = 2;
inline constexpr uint32_t kActiveActivating = 1;
inline constexpr uint32_t kActiveActivated = 2;
inline constexpr uint32_t kConnectivityUnknown = 0;
inline constexpr uint32_t kConnectivityPortal = 2;

// Reads one property through org.freedesktop.DBus.Properties.Get, freshly each time (the
// activation wait and the scan's LastScan poll depend on seeing changes). Nothing when the read
// fails or the value is not of type T.
std::optional<sdbus::Variant> read_property_variant(BusLink& bus, const std::string& path,
                                                    const std::string& interface,
                                                    const std::string& name);

template <typename T>
std::optional<T> read_property(BusLink& bus, const std::string& path, const std::string& interface,
                               const std::string& name) {
  auto value = read_property_variant(bus, path, interface, name);
  if (!value || !value->containsValueOfType<T>()) return std::nullopt;
  try {
    return value->get<T>();
  } catch (...) {
    return std::nullopt;
  }
}
}  // namespace nm

// One method call to NetworkManager on the caller's link, waiting for the reply at most the
// link's limit. `read` takes the reply apart; false when the call or the reading fails (a reply
// of another signature fails the reading), at once when NetworkManager was silent on the link.
template <typename Read, typename... Args>
bool call_nm(BusLink& bus, const std::string& path, const char* interface, const char* method,
             Read&& read, const Args&... args) noexcept {
  try {
    if (bus.silent(nm::kService)) return false;
    auto proxy = sdbus::createProxy(bus.connection(), nm::kService, path);
    auto message = proxy->createMethodCall(interface, method);
    if constexpr (sizeof...(Args) > 0) (message << ... << args);
    auto reply = bus.call(*proxy, message);
    if (!reply) return false;
    read(*reply);
    return true;
  } catch (...) {
    return false;
  }
}

// The settings of one saved connection (a{sa{sv}}): group name to key to value. Only string and
// byte-array values are ever read out of it.
using ConnectionSettings = std::map<std::string, std::map<std::string, sdbus::Variant>>;

struct SavedConnection {
  std::string path;  // object path of its Settings.Connection object
  ConnectionSettings settings;
};

// The first device whose DeviceType is Wi-Fi, in GetDevices order.
std::optional<std::string> find_wifi_device(BusLink& bus);

// NetworkManager's Connectivity, passed through; 0 when it cannot be read.
uint32_t nm_connectivity();
uint32_t nm_connectivity(BusLink& bus);

// Writes WirelessEnabled; true when NetworkManager answered without an error.
bool set_wireless_enabled(bool enabled);

// On: activates the first saved connection whose Wi-Fi mode is "ap" on the Wi-Fi device.
// Off: deactivates the active hotspot connection. Never creates a hotspot connection. True when
// NetworkManager took the request; false without one to make (no Wi-Fi device, no hotspot
// connection saved, none active).
bool set_hotspot(bool on);

// Every saved connection whose settings can be read, in ListConnections order.
std::vector<SavedConnection> list_saved_connections(BusLink& bus);

// The active connection (not the saved one) whose saved settings have Wi-Fi mode "ap".
std::optional<std::string> find_active_hotspot(BusLink& bus);

// Polls the active connection's State: true once it is activated, false on any other state, a
// failed read, or after 60 reads in state "activating" with a 500 ms pause after each.
// `sleep` is the pause (tests pass one that does not wait).
using Sleeper = std::function<void(std::chrono::milliseconds)>;
inline constexpr int kActivationReads = 60;
inline constexpr std::chrono::milliseconds kActivationPause{500};
bool wait_for_activation(BusLink& bus, const std::string& active_path, const Sleeper& sleep = {});

// Deletes a saved connection; the outcome is not looked at.
void delete_connection(BusLink& bus, const std::string& path);

// A string value of the settings by exact group and key; nothing for a missing entry or a
// value of another type.
std::optional<std::string> settings_string(const ConnectionSettings& settings,
                                           std::string_view group, std::string_view key);

// The SSID of a saved Wi-Fi connection ("802-11-wireless" / "ssid", a byte array) as text.
std::optional<std::string> ssid_text(const ConnectionSettings& settings);

// The one form in which SSIDs are compared: the bytes decoded as UTF-8 with U+FFFD for each
// invalid sequence, White_Space trimmed at both ends; nothing when that leaves the empty text.
std::optional<std::string> ssid_text_from_bytes(const std::vector<uint8_t>& bytes);

}  // namespace talvio
